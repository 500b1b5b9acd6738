#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_io.h"
#include "platform/retry.h"

namespace zantobel {

std::string CutFileName(std::string_view name) { return std::string(name.substr(0, kFileNameCapacity)); }

namespace {

// Opens the regular file that dos_name names for reading, with O_NONBLOCK
// still set: without it a FIFO would block the open until a writer comes.
int OpenRegularFile(std::string_view dos_name, int& fd, std::uint64_t& size) {
  HostPath host;
  if (int error = ResolveDosPath(dos_name, host)) return error;
  const int opened = RetryWhileInterrupted([&] { return open(host.Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (opened < 0) return DosErrorNumber(errno);
  struct stat info;
  int error = fstat(opened, &info) != 0 ? DosErrorNumber(errno) : 0;
  // Only a regular file is read: a directory, a FIFO or a device such as
  // /dev/zero (which would fill the disk) is refused like an unreadable file.
  if (error == 0 && !S_ISREG(info.st_mode)) error = kDosAccessDenied;
  if (error != 0) {
    CloseFile(opened);
    return error;
  }
  fd = opened;
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

}  // namespace

int OpenForReading(std::string_view dos_name, int& fd) {
  std::uint64_t size;
  return OpenForReading(dos_name, fd, size);
}

int OpenForReading(std::string_view dos_name, int& fd, std::uint64_t& size) {
  int opened;
  if (int error = OpenRegularFile(dos_name, opened, size)) return error;
  // O_NONBLOCK is the one status flag the file was opened with: clearing
  // them all takes one call.
  if (fcntl(opened, F_SETFL, 0) != 0) {
    const int error = DosErrorNumber(errno);
    CloseFile(opened);
    return error;
  }
  fd = opened;
  return 0;
}

// Only opened and closed: the file's status flags do not matter.
bool CanOpenForReading(std::string_view dos_name, int& resource_error) {
  int fd;
  std::uint64_t size;
  int error = OpenRegularFile(dos_name, fd, size);
  if (error == 0) error = CloseFile(fd);
  resource_error = RanOutOfResources(error) ? error : 0;
  return error == 0;
}

bool NamesOpenFile(std::string_view dos_name, int fd) {
  HostPath host;
  struct stat named, opened;
  return ResolveDosPath(dos_name, host) == 0 && host.Exists && stat(host.Path.c_str(), &named) == 0 &&
         fstat(fd, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace zantobel
