#include "bbs/user_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos_file.h"

namespace zantobel {

CallerRecordResult LoadCallerRecord(std::int16_t user_number, std::string_view data_path, UserRecord& record,
                                    IoError& error) {
  error.location = "LoadCallerRecord";
  const std::string name = std::string(data_path) + "user.lst";
  int fd;
  if ((error.number = OpenForReading(name, fd))) return CallerRecordResult::kFailed;

  struct stat info;
  if (fstat(fd, &info) != 0) {
    error.number = DosErrorNumber(errno);
    CloseFile(fd);
    return CallerRecordResult::kFailed;
  }
  const auto record_count = static_cast<std::uint64_t>(info.st_size) / kUserRecordSize;
  if (user_number < 0 || static_cast<std::uint64_t>(user_number) >= record_count) {
    if ((error.number = CloseFile(fd))) return CallerRecordResult::kFailed;
    return CallerRecordResult::kInvalidUserNumber;
  }

  const std::uint64_t offset = static_cast<std::uint64_t>(user_number) * kUserRecordSize;
  const int read_error = ReadExactly(fd, record.bytes.data(), record.bytes.size(), offset);
  const int close_error = CloseFile(fd);
  if ((error.number = read_error ? read_error : close_error)) return CallerRecordResult::kFailed;
  return CallerRecordResult::kLoaded;
}

}  // namespace zantobel
