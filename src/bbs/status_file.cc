#include "bbs/status_file.h"

#include <array>
#include <cstdint>

#include "bbs/record_fields.h"
#include "platform/dos_file.h"
#include "platform/file_io.h"

namespace zantobel {

int ReadStatusFile(std::optional<StatusPaths>& paths) {
  paths.reset();
  // Spelled as the BBS spells it; in a directory that cannot be listed the
  // lookup also tries STATUS.DAT and status.dat.
  FileHandle fd;
  if (OpenForReading("Status.Dat", fd) != 0) return 0;
  std::array<std::uint8_t, kStatusRecordSize> record;
  const int read_error = ReadExactlyAt(fd, record.data(), record.size(), 0);
  const int close_error = CloseFile(fd);
  if (read_error != 0) return read_error;
  if (close_error != 0) return close_error;
  paths = StatusPaths{ReadShortString(record, kDataPathOffset, kFileNameCapacity),
                      ReadShortString(record, kAfilesPathOffset, kFileNameCapacity)};
  return 0;
}

}  // namespace zantobel
