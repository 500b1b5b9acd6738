#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/file_io.h"
#include "platform/retry.h"

namespace zantobel {
namespace {

constexpr int kNameAttempts = 64;
constexpr char kTempPrefix[] = ".zantobel-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandomDigits = 16;

// An unpredictable name in the output's directory; hidden, so a directory
// listing of the afiles does not show screens that are still being written.
std::string RandomTempPath(const std::string& directory) {
  std::uint8_t random[kTempRandomDigits / 2];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // getrandom only fails on ancient kernels; fall back to something unique.
    const auto fallback = static_cast<std::uint64_t>(getpid()) ^ reinterpret_cast<std::uintptr_t>(&random);
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<std::uint8_t>(fallback >> (8 * i));
  }
  std::string path = directory + kTempPrefix;
  for (std::uint8_t byte : random) {
    path += "0123456789abcdef"[byte >> 4];
    path += "0123456789abcdef"[byte & 15];
  }
  return path + kTempSuffix;
}

bool IsTempName(std::string_view name) {
  const std::string_view prefix(kTempPrefix), suffix(kTempSuffix);
  if (name.size() != prefix.size() + kTempRandomDigits + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix || name.substr(name.size() - suffix.size()) != suffix) return false;
  for (char c : name.substr(prefix.size(), kTempRandomDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when path still names the file open as fd.
bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named, open;
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && SameFile(named, open);
}

// Every run holds an exclusive lock on its temporary file until the file is
// renamed over the screen. A temporary whose lock can be taken belongs to a
// run that has died (killed between naming it and renaming it, or, where
// the file system has no unnamed files, at any moment): it is removed. One
// that a live run still holds is left alone. Failures change nothing.
void RemoveLeftovers(const std::string& directory) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    if (!IsTempName(entry->d_name)) continue;
    const std::string path = directory + entry->d_name;
    const int fd =
        RetryWhileInterrupted([&] { return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
    if (fd < 0) continue;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NamesOpenFile(path, fd)) {
      unlink(path.c_str());
    }
    close(fd);
  }
  closedir(dir);
}

int CreateNamedTemp(OutputFile& output) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = RandomTempPath(output.Directory);
    const int fd =
        RetryWhileInterrupted([&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0) {
      if (errno != EEXIST) return DosErrorNumber(errno);
      continue;
    }
    // Another run's clean-up may take the new file before it is locked and
    // remove it: then the name is no longer ours and another is tried.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && NamesOpenFile(path, fd)) {
      output.Fd = fd;
      output.TempPath = std::move(path);
      return 0;
    }
    close(fd);
  }
  return kDosAccessDenied;
}

int CreateTemp(OutputFile& output) {
  const std::string directory = output.Directory.empty() ? "." : output.Directory;
  const int fd = RetryWhileInterrupted([&] { return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd >= 0) {
    // Nobody else can reach an unnamed file: the lock is there for the moment it gets a name.
    if (flock(fd, LOCK_EX) != 0) {
      const int error = DosErrorNumber(errno);
      close(fd);
      return error;
    }
    output.Fd = fd;
    return 0;
  }
  // File systems (and old kernels) without unnamed files get a named temporary.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return CreateNamedTemp(output);
  return DosErrorNumber(errno);
}

// Gives the unnamed file a temporary name, so that rename can move it over the screen.
int LinkTemp(OutputFile& output) {
  char proc_path[48];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", output.Fd);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = RandomTempPath(output.Directory);
    int linked = linkat(AT_FDCWD, proc_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = linkat(output.Fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      output.TempPath = std::move(path);
      return 0;
    }
    if (errno != EEXIST) return DosErrorNumber(errno);
  }
  return kDosAccessDenied;
}

// The screen itself, truncated and written again: the way to replace it in
// a directory that refuses new files. A screen we may not write stays as it is.
int RewriteInPlace(OutputFile& output) {
  const int fd = RetryWhileInterrupted(
      [&] { return open(output.FinalPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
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
  output.Fd = fd;
  output.InPlace = true;
  return 0;
}

}  // namespace

int CreateOutputFile(std::string_view dos_path, OutputFile& output) {
  HostPath host;
  if (int error = ResolveDosPath(dos_path, host)) return error;
  if (host.Path.empty()) return kDosFileNotFound;
  if (host.Path.back() == '/') return host.Exists ? kDosAccessDenied : kDosPathNotFound;

  const std::size_t slash = host.Path.rfind('/');
  output.Directory = slash == std::string::npos ? "" : host.Path.substr(0, slash + 1);
  output.FinalPath = host.Path;
  output.TempPath.clear();
  output.InPlace = false;

  // Only a regular file at the screen's name lends the new screen its owner
  // and mode; a link (to whatever it points at) or any other entry is simply replaced.
  struct stat previous;
  const bool exists = host.Exists && lstat(host.Path.c_str(), &previous) == 0;
  if (exists && S_ISDIR(previous.st_mode)) return kDosAccessDenied;
  const bool replacing_file = exists && S_ISREG(previous.st_mode);

  RemoveLeftovers(output.Directory);
  if (int error = CreateTemp(output)) {
    // A directory that takes no new files may still hold a screen we may write.
    if (error == kDosAccessDenied && replacing_file) return RewriteInPlace(output);
    return error;
  }
  if (replacing_file) {
    // Keep owner and group where we may (we may not, unless privileged), then
    // the permission bits; never set-user-ID, set-group-ID or sticky.
    const bool owner_kept = fchown(output.Fd, previous.st_uid, previous.st_gid) == 0;
    if (!owner_kept && fchown(output.Fd, static_cast<uid_t>(-1), previous.st_gid) != 0) {
      // Neither could be kept: the screen is then ours, which the BBS can still show.
    }
    if (fchmod(output.Fd, previous.st_mode & 0777) != 0) {
      const int error = DosErrorNumber(errno);
      DiscardOutputFile(output);
      return error;
    }
  }
  return 0;
}

int CommitOutputFile(OutputFile& output) {
  // After a power cut the screen is the old one or the new one, whole: the
  // data is on the disk before the new screen gets the name.
  if (RetryWhileInterrupted([&] { return fdatasync(output.Fd); }) != 0) {
    DiscardOutputFile(output);
    return kDosDiskWriteError;
  }
  if (output.InPlace) {
    const int fd = output.Fd;
    output.Fd = -1;
    return CloseFile(fd) != 0 ? kDosDiskWriteError : 0;
  }
  int error = output.TempPath.empty() ? LinkTemp(output) : 0;
  // Renamed while still open, and so still locked: another run's clean-up
  // must not take a finished temporary for a dead run's.
  if (error == 0 && rename(output.TempPath.c_str(), output.FinalPath.c_str()) != 0) error = DosErrorNumber(errno);
  if (error != 0) {
    DiscardOutputFile(output);
    return error;
  }
  output.TempPath.clear();
  // The data is synced, so a failing close has lost nothing.
  close(output.Fd);
  output.Fd = -1;
  return 0;
}

void DiscardOutputFile(OutputFile& output) {
  if (!output.TempPath.empty()) unlink(output.TempPath.c_str());
  output.TempPath.clear();
  if (output.Fd >= 0) close(output.Fd);
  output.Fd = -1;
}

}  // namespace zantobel
