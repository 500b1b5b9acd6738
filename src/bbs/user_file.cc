#include "bbs/user_file.h"

#include <string>

#include "platform/dos_file.h"
#include "platform/file_io.h"

namespace zantobel {

int LoadCallerRecord(std::int16_t user_number, std::string_view data_path, std::optional<UserRecord>& record) {
  record.reset();
  int fd;
  if (int error = OpenForReading(CutFileName(std::string(data_path) + "user.lst"), fd)) return error;
  std::uint64_t size = 0;
  if (int error = FileSize(fd, size)) {
    CloseFile(fd);
    return error;
  }
  if (user_number < 0 || static_cast<std::uint64_t>(user_number) >= size / kUserRecordSize) return CloseFile(fd);

  UserRecord loaded;
  const std::uint64_t offset = static_cast<std::uint64_t>(user_number) * kUserRecordSize;
  const int read_error = ReadExactlyAt(fd, loaded.Bytes.data(), loaded.Bytes.size(), offset);
  const int close_error = CloseFile(fd);
  if (read_error != 0) return read_error;
  if (close_error != 0) return close_error;
  record = loaded;
  return 0;
}

}  // namespace zantobel
