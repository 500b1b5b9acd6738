// The platform's part that is no system call, written once and compiled
// with either implementation: built on the functions each one gives.
#include <algorithm>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/open_file.h"

namespace zantobel {

std::string CutFileName(std::string_view name) { return std::string(name.substr(0, kFileNameCapacity)); }

int OpenForReading(std::string_view dos_name, FileHandle& fd) {
  std::uint64_t size;
  return OpenForReading(dos_name, fd, size);
}

bool CanOpenForReading(std::string_view dos_name, int& resource_error) {
  FileHandle fd;
  int error = OpenOnlyToTest(dos_name, fd);
  if (error == 0) error = CloseFile(fd);
  resource_error = RanOutOfResources(error) ? error : 0;
  return error == 0;
}

int ReadToEnd(FileHandle file, std::vector<std::uint8_t>& contents, std::size_t limit) {
  contents.clear();
  // No further than the size the file has now: one of /proc says 0 and has endless bytes.
  std::uint64_t unread = 0;
  if (int error = FileSize(file, unread)) return error;
  std::uint8_t block[kFileBufferSize];
  for (long got;
       unread > 0 &&
       (got = ReadSome(file, block, static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, unread)))) != 0;) {
    if (got < 0 || contents.size() + static_cast<std::size_t>(got) > limit) return kDosDiskReadError;
    contents.insert(contents.end(), block, block + got);
    unread -= static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace zantobel
