// POSIX: opening the BBS's files for reading by their DOS names, found as DOS would find them.
#include "platform/open_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/posix/path_lookup.h"
#include "platform/posix/retry.h"

namespace zantobel {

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
    (void)CloseFile(FileHandle{opened});  // only opened: the first error is the one to report
    return error;
  }
  fd = opened;
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

}  // namespace

int OpenForReading(std::string_view dos_name, FileHandle& fd, std::uint64_t& size) {
  int opened;
  if (int error = OpenRegularFile(dos_name, opened, size)) return error;
  // O_NONBLOCK is the one status flag the file was opened with: clearing
  // them all takes one call.
  if (fcntl(opened, F_SETFL, 0) != 0) {
    const int error = DosErrorNumber(errno);
    (void)CloseFile(FileHandle{opened});  // the first error is the one to report
    return error;
  }
  fd = FileHandle{opened};
  return 0;
}

// Only opened and closed: the file's status flags do not matter.
int OpenOnlyToTest(std::string_view dos_name, FileHandle& fd) {
  int opened;
  std::uint64_t size;
  if (int error = OpenRegularFile(dos_name, opened, size)) return error;
  fd = FileHandle{opened};
  return 0;
}

bool NamesOpenFile(std::string_view dos_name, FileHandle fd) {
  HostPath host;
  struct stat named, opened;
  return ResolveDosPath(dos_name, host) == 0 && host.Exists && stat(host.Path.c_str(), &named) == 0 &&
         fstat(fd.Number, &opened) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

}  // namespace zantobel
