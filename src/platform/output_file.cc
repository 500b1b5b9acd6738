#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace zantobel {
namespace {

constexpr int kNameAttempts = 64;

// An unpredictable name in the output's directory; hidden, so a directory
// listing of the afiles does not show screens that are still being written.
std::string RandomTempPath(const std::string& directory) {
  std::uint8_t random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // getrandom only fails on ancient kernels; fall back to something unique.
    const auto fallback = static_cast<std::uint64_t>(getpid()) ^ reinterpret_cast<std::uintptr_t>(&random);
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<std::uint8_t>(fallback >> (8 * i));
  }
  char name[40];
  std::snprintf(name, sizeof name, ".zantobel-%02x%02x%02x%02x%02x%02x%02x%02x.tmp", random[0], random[1], random[2],
                random[3], random[4], random[5], random[6], random[7]);
  return directory + name;
}

int CreateNamedTemp(OutputFile& output) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = RandomTempPath(output.directory);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      output.fd = fd;
      output.temp_path = std::move(path);
      return 0;
    }
    if (errno != EEXIST && errno != EINTR) return DosErrorNumber(errno);
  }
  return kDosAccessDenied;
}

int CreateTemp(OutputFile& output) {
  const std::string directory = output.directory.empty() ? "." : output.directory;
  const int fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    output.fd = fd;
    return 0;
  }
  // File systems (and old kernels) without unnamed files get a named temporary.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return CreateNamedTemp(output);
  return DosErrorNumber(errno);
}

// Gives the unnamed file a temporary name, so that rename can move it over the screen.
int LinkTemp(OutputFile& output) {
  char proc_path[48];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", output.fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = RandomTempPath(output.directory);
    int linked = linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = linkat(output.fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      output.temp_path = std::move(path);
      return 0;
    }
    if (errno != EEXIST) return DosErrorNumber(errno);
  }
  return kDosAccessDenied;
}

// The screen itself, truncated and written again: the way to replace it in
// a directory that refuses new files. A screen we may not write stays as it is.
int RewriteInPlace(OutputFile& output) {
  const int fd = open(output.final_path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? kDosAccessDenied : DosErrorNumber(errno);
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return kDosAccessDenied;
  }
  if (ftruncate(fd, 0) != 0) {
    const int error = DosErrorNumber(errno);
    close(fd);
    return error;
  }
  output.fd = fd;
  output.in_place = true;
  return 0;
}

}  // namespace

int CreateOutputFile(std::string_view dos_path, OutputFile& output) {
  HostPath host;
  if (int error = ResolveDosPath(CutFileName(dos_path), host)) return error;
  if (host.path.empty()) return kDosFileNotFound;
  if (host.path.back() == '/') return host.exists ? kDosAccessDenied : kDosPathNotFound;

  const std::size_t slash = host.path.rfind('/');
  output.directory = slash == std::string::npos ? "" : host.path.substr(0, slash + 1);
  output.final_path = host.path;
  output.temp_path.clear();
  output.in_place = false;

  struct stat previous;
  const bool replacing = host.exists && stat(host.path.c_str(), &previous) == 0;
  if (replacing && S_ISDIR(previous.st_mode)) return kDosAccessDenied;

  if (int error = CreateTemp(output)) {
    // A directory that takes no new files may still hold a screen we may write.
    if (error == kDosAccessDenied && replacing && S_ISREG(previous.st_mode)) return RewriteInPlace(output);
    return error;
  }
  if (replacing) {
    // Keep owner and group where we may (we may not, unless privileged), then the mode.
    if (fchown(output.fd, previous.st_uid, previous.st_gid) != 0) {
      (void)fchown(output.fd, static_cast<uid_t>(-1), previous.st_gid);
    }
    if (fchmod(output.fd, previous.st_mode & 07777) != 0) {
      const int error = DosErrorNumber(errno);
      DiscardOutputFile(output);
      return error;
    }
  }
  return 0;
}

int CommitOutputFile(OutputFile& output) {
  if (output.in_place) {
    const int fd = output.fd;
    output.fd = -1;
    return close(fd) != 0 && errno != EINTR ? kDosDiskWriteError : 0;
  }
  int error = output.temp_path.empty() ? LinkTemp(output) : 0;
  const int fd = output.fd;
  output.fd = -1;
  if (close(fd) != 0 && errno != EINTR && error == 0) error = kDosDiskWriteError;
  if (error == 0 && rename(output.temp_path.c_str(), output.final_path.c_str()) != 0) error = DosErrorNumber(errno);
  if (error != 0) {
    DiscardOutputFile(output);
    return error;
  }
  output.temp_path.clear();
  return 0;
}

void DiscardOutputFile(OutputFile& output) {
  if (output.fd >= 0) close(output.fd);
  output.fd = -1;
  if (!output.temp_path.empty()) unlink(output.temp_path.c_str());
  output.temp_path.clear();
}

}  // namespace zantobel
