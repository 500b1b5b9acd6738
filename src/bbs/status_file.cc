#include "bbs/status_file.h"

#include <array>
#include <cstdint>

#include "bbs/record_fields.h"
#include "platform/dos_file.h"

namespace zantobel {

StatusFileResult ReadStatusFile(StatusPaths& paths, IoError& error) {
  // The BBS writes the name both ways; on this host either finds the file in any case.
  if (!CanOpenForReading("Status.Dat")) return StatusFileResult::kNotFound;

  error.location = "ReadStatusFile";
  int fd;
  if ((error.number = OpenForReading("status.dat", fd))) return StatusFileResult::kFailed;
  std::array<std::uint8_t, kStatusRecordSize> record;
  const int read_error = ReadExactly(fd, record.data(), record.size(), 0);
  const int close_error = CloseFile(fd);
  if ((error.number = read_error ? read_error : close_error)) return StatusFileResult::kFailed;

  paths.DataPath = ReadShortString(record, kDataPathOffset, kFileNameCapacity);
  paths.AfilesPath = ReadShortString(record, kAfilesPathOffset, kFileNameCapacity);
  return StatusFileResult::kRead;
}

}  // namespace zantobel
