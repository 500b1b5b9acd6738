#include "bbs/status_file.h"

#include <array>
#include <cstdint>

#include "bbs/record_fields.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/open_file.h"

namespace zantobel {

int ReadStatusFile(std::optional<StatusPaths>& paths) {
  paths.reset();
  // The BBS tests one spelling and opens the other. Where both stand (one
  // only differing in case), each is found as DOS finds it: the name as
  // written first, else the first match in byte order.
  int resource_error = 0;
  if (!CanOpenForReading("Status.Dat", resource_error)) return resource_error;
  FileHandle fd;
  std::uint64_t size = 0;
  if (int error = OpenForReading("status.dat", fd, size)) return error;
  // Read no further than the file reached when it was opened: a file of
  // /proc says 0 and has more.
  std::array<std::uint8_t, kStatusRecordSize> record;
  const int read_error = size < record.size() ? kDosDiskReadError : ReadExactlyAt(fd, record.data(), record.size(), 0);
  const int close_error = CloseFile(fd);
  if (read_error != 0) return read_error;
  if (close_error != 0) return close_error;
  paths = StatusPaths{ReadShortString(record, kDataPathOffset, kFileNameCapacity),
                      ReadShortString(record, kAfilesPathOffset, kFileNameCapacity)};
  return 0;
}

}  // namespace zantobel
