#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/dos_path.h"

namespace zantobel {

std::string_view CutFileName(std::string_view name) { return name.substr(0, kFileNameCapacity); }

int OpenForReading(std::string_view dos_name, int& fd) {
  HostPath host;
  if (int error = ResolveDosPath(CutFileName(dos_name), host)) return error;
  // Without O_NONBLOCK a FIFO would block the open until a writer comes.
  int opened;
  do {
    opened = open(host.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return DosErrorNumber(errno);
  struct stat info;
  int error = fstat(opened, &info) != 0 ? DosErrorNumber(errno) : 0;
  // Only a regular file is read: a directory, a FIFO or a device such as
  // /dev/zero (which would fill the disk) is refused like an unreadable file.
  if (error == 0 && !S_ISREG(info.st_mode)) error = kDosAccessDenied;
  if (error == 0 && fcntl(opened, F_SETFL, fcntl(opened, F_GETFL) & ~O_NONBLOCK) != 0) error = DosErrorNumber(errno);
  if (error != 0) {
    close(opened);
    return error;
  }
  fd = opened;
  return 0;
}

bool CanOpenForReading(std::string_view dos_name) {
  int fd;
  if (OpenForReading(dos_name, fd) != 0) return false;
  return CloseFile(fd) == 0;
}

int ReadExactly(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return kDosDiskReadError;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int CloseFile(int fd) {
  // A close interrupted by a signal has still released the descriptor on Linux.
  if (close(fd) != 0 && errno != EINTR) return DosErrorNumber(errno);
  return 0;
}

}  // namespace zantobel
