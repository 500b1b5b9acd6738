// POSIX: the produced screen, replaced atomically (see output_file.h).
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/posix/path_lookup.h"
#include "platform/posix/retry.h"

namespace zantobel {
namespace {

constexpr int kNameAttempts = 64;
// Runs of one screen that may overlap before one takes a random name.
constexpr int kScreenTempSlots = 4;
constexpr char kTempPrefix[] = ".zantobel-";
constexpr char kTempSuffix[] = ".tmp";
constexpr std::size_t kTempRandomDigits = 16;

std::string TempPath(const std::string& directory, std::uint64_t value) {
  char digits[kTempRandomDigits];
  for (char& digit : digits) {
    digit = "0123456789abcdef"[value >> 60];
    value <<= 4;
  }
  std::string path = directory;
  path.append(kTempPrefix).append(digits, sizeof digits).append(kTempSuffix);
  return path;
}

// One of the screen's own temporary names: a hash (FNV-1a) of its file
// name and the slot, so that the runs of one screen use a few known names.
std::string ScreenTempPath(const OutputFile& output, int slot) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (char c : std::string_view(output.FinalPath).substr(output.Directory.size())) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  }
  return TempPath(output.Directory, (hash ^ static_cast<unsigned>(slot)) * 0x100000001B3ULL);
}

// An unpredictable name, for when every one of the screen's own names is
// held by a live run or taken by a file that is no dead run's.
std::string RandomTempPath(const std::string& directory) {
  std::uint8_t random[kTempRandomDigits / 2];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    // getrandom only fails on ancient kernels; fall back to something unique.
    const auto fallback = static_cast<std::uint64_t>(getpid()) ^ reinterpret_cast<std::uintptr_t>(&random);
    for (std::size_t i = 0; i < sizeof random; ++i) random[i] = static_cast<std::uint8_t>(fallback >> (8 * i));
  }
  std::uint64_t value = 0;
  for (std::uint8_t byte : random) value = value << 8 | byte;
  return TempPath(directory, value);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when path still names the file open as fd.
bool NamesOpenFile(const std::string& path, int fd) {
  struct stat named, open;
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && SameFile(named, open);
}

// True when the file is the template being read or the screen being replaced.
bool IsTemplateOrScreen(const OutputFile& output, const struct stat& file) {
  struct stat other;
  if (IsOpen(output.SourceFd) && fstat(output.SourceFd.Number, &other) == 0 && SameFile(file, other)) return true;
  return lstat(output.FinalPath.c_str(), &other) == 0 && SameFile(file, other);
}

enum class Lock { kTaken, kHeld, kUnavailable };

// An exclusive lock on fd, if no one holds one. Network and user-space file
// systems may have no locks at all: a temporary is then used unlocked.
Lock LockFile(int fd) {
  if (RetryWhileInterrupted([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0) return Lock::kTaken;
  return errno == EWOULDBLOCK ? Lock::kHeld : Lock::kUnavailable;
}

// How long a rewrite in place waits for the screen's lock: a door, a backup
// or a viewer that holds the screen must not stop every run of the board.
constexpr long kLockWaitSeconds = 10;

long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The exclusive lock on fd, tried again and again for kLockWaitSeconds
// while another process holds a lock on the file: flock has no time-out.
Lock WaitForLock(int fd) {
  const long start = MonotonicMilliseconds();
  long pause_ms = 1;
  for (;;) {
    const Lock lock = LockFile(fd);
    if (lock != Lock::kHeld || MonotonicMilliseconds() - start >= kLockWaitSeconds * 1000) return lock;
    const timespec pause{0, pause_ms * 1000000};
    nanosleep(&pause, nullptr);  // a signal only makes the next try come sooner
    pause_ms = std::min(pause_ms * 2, 50L);
  }
}

// Whether what stood at path, one of the screen's temporary names, was
// removed as a dead run's: a regular file of the run's own user, with one
// link, that is neither the template nor the screen and whose lock can be
// taken (every run holds it until its file is renamed over the screen).
// True too when nothing stands there. A file that may be a live run's (on a
// file system without locks, any) stays.
bool ClearDeadRun(const OutputFile& output, const std::string& path) {
  const int fd =
      RetryWhileInterrupted([&] { return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return errno == ENOENT;
  struct stat info;
  const bool cleared = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
                       info.st_uid == geteuid() && !IsTemplateOrScreen(output, info) && LockFile(fd) == Lock::kTaken &&
                       NamesOpenFile(path, fd) && unlink(path.c_str()) == 0;
  close(fd);
  return cleared;
}

// The temporary name to try: the screen's own, slot by slot, then random ones.
std::string TempPathOfSlot(const OutputFile& output, int slot) {
  return slot < kScreenTempSlots ? ScreenTempPath(output, slot) : RandomTempPath(output.Directory);
}

int CreateNamedTemp(OutputFile& output) {
  int slot = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = TempPathOfSlot(output, slot);
    const int fd =
        RetryWhileInterrupted([&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0) {
      if (errno != EEXIST) return DosErrorNumber(errno);
      // The same slot again when a dead run's file was removed from it, else the next one.
      if (slot >= kScreenTempSlots || !ClearDeadRun(output, path)) ++slot;
      continue;
    }
    // Another run's clean-up may take the new file before it is locked and
    // remove it: then the name is no longer ours and it is tried again.
    const Lock lock = LockFile(fd);
    if (lock != Lock::kHeld && NamesOpenFile(path, fd)) {
      output.Fd = FileHandle{fd};
      output.TempPath = std::move(path);
      return 0;
    }
    close(fd);
  }
  return kDosAccessDenied;
}

// The name of the open file fd in /proc: "/proc/self/fd/" and its number.
// Put together by hand: printf would add its pages of the C library to
// every run's memory.
struct ProcPath {
  char Text[32];
};

ProcPath ProcPathOf(int fd) {
  static constexpr char kPrefix[] = "/proc/self/fd/";
  ProcPath path{};
  std::memcpy(path.Text, kPrefix, sizeof kPrefix - 1);
  char* const digits = path.Text + sizeof kPrefix - 1;
  *std::to_chars(digits, path.Text + sizeof path.Text - 1, fd).ptr = '\0';
  return path;
}

// Whether the unnamed file fd can be given a name later, through /proc or
// by its descriptor (which some kernels refuse to unprivileged processes).
// A link to "." answers EEXIST exactly when the file was found, as the new
// name is looked at after the old one, and so names nothing.
bool CanBeNamed(int fd, const std::string& directory) {
  const ProcPath proc_path = ProcPathOf(fd);
  const std::string dot = directory + ".";
  if (linkat(AT_FDCWD, proc_path.Text, AT_FDCWD, dot.c_str(), AT_SYMLINK_FOLLOW) != 0 && errno == EEXIST) return true;
  return linkat(fd, "", AT_FDCWD, dot.c_str(), AT_EMPTY_PATH) != 0 && errno == EEXIST;
}

int CreateTemp(OutputFile& output) {
  const std::string directory = output.Directory.empty() ? "." : output.Directory;
  const int fd = RetryWhileInterrupted([&] { return open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); });
  if (fd >= 0) {
    // A file that could not be named at the end is not begun: a named one is used from the start.
    if (!CanBeNamed(fd, output.Directory)) {
      close(fd);
      return CreateNamedTemp(output);
    }
    // Nobody else can reach an unnamed file: the lock is there for the moment it gets a name.
    LockFile(fd);
    output.Fd = FileHandle{fd};
    return 0;
  }
  // File systems (and old kernels) without unnamed files get a named temporary.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return CreateNamedTemp(output);
  return DosErrorNumber(errno);
}

// Gives the unnamed file a temporary name, so that rename can move it over
// the screen. The template is closed by now, so its descriptor no longer
// tells it from a dead run's file: a name that is taken is passed over, and
// what stands there is left to the next run's clean-up.
int LinkTemp(OutputFile& output) {
  const ProcPath proc_path = ProcPathOf(output.Fd.Number);
  int slot = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string path = TempPathOfSlot(output, slot);
    int linked = linkat(AT_FDCWD, proc_path.Text, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = linkat(output.Fd.Number, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    if (linked == 0) {
      output.TempPath = std::move(path);
      return 0;
    }
    if (errno != EEXIST) return DosErrorNumber(errno);
    ++slot;
  }
  return kDosAccessDenied;
}

// The screen itself, written again from its start: the way to replace it
// in a directory that refuses new files. A screen we may not write stays as
// it is, and so does one with another name (a hard link: writing it would
// change another file), one that is the template, and one that cannot be
// locked (no locks, or held by another process for kLockWaitSeconds): runs
// beside each other would mix their screens. The lock is held until the
// screen is closed, so a run beside this one waits, then writes its own
// whole screen. The old bytes are written over, not cut first: what is left
// of them goes after the new screen's last byte (CommitOutputFile), so a
// reader never finds the screen empty.
int RewriteInPlace(OutputFile& output) {
  const int fd = RetryWhileInterrupted(
      [&] { return open(output.FinalPath.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return errno == ELOOP ? kDosAccessDenied : DosErrorNumber(errno);
  // A screen that must stay as it is is refused at once, not after a wait for its lock.
  struct stat info, source;
  int error = fstat(fd, &info) != 0 ? DosErrorNumber(errno) : 0;
  if (error == 0 && (!S_ISREG(info.st_mode) || info.st_nlink != 1)) error = kDosAccessDenied;
  if (error == 0 && IsOpen(output.SourceFd) && fstat(output.SourceFd.Number, &source) == 0 && SameFile(info, source)) {
    error = kDosAccessDenied;
  }
  if (error == 0 && WaitForLock(fd) != Lock::kTaken) error = kDosAccessDenied;
  if (error == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = DosErrorNumber(errno);
  if (error != 0) {
    close(fd);
    return error;
  }
  output.Fd = FileHandle{fd};
  output.InPlace = true;
  return 0;
}

// Gives the finished temporary the owner and the permission bits of the
// screen it replaces, when that is a regular file: the owner where the
// process may set it, the bits less set-user-ID, set-group-ID and sticky.
// Only now, just before the rename: until then the file is the run's own,
// of its user and readable by it, so that a later run of that user can
// remove it should this one die. Returns 0 or the DOS error number.
int TakeOwnerAndMode(const OutputFile& output) {
  struct stat previous;
  if (lstat(output.FinalPath.c_str(), &previous) != 0 || !S_ISREG(previous.st_mode)) return 0;
  // Owner and group where we may (we may not, unless privileged), else the group alone.
  if (fchown(output.Fd.Number, previous.st_uid, previous.st_gid) != 0 &&
      fchown(output.Fd.Number, static_cast<uid_t>(-1), previous.st_gid) != 0) {
    // Neither could be kept: the screen is then ours, which the BBS can still show.
  }
  return fchmod(output.Fd.Number, previous.st_mode & 0777) != 0 ? DosErrorNumber(errno) : 0;
}

}  // namespace

int CreateOutputFile(std::string_view dos_path, FileHandle source_fd, std::string_view /*source_name*/,
                     OutputFile& output) {
  HostPath host;
  if (int error = ResolveDosPath(dos_path, host)) return error;
  if (host.Path.empty()) return kDosFileNotFound;
  if (host.Path.back() == '/') return host.Exists ? kDosAccessDenied : kDosPathNotFound;

  const std::size_t slash = host.Path.rfind('/');
  output.Directory = slash == std::string::npos ? "" : host.Path.substr(0, slash + 1);
  output.FinalPath = host.Path;
  output.TempPath.clear();
  output.InPlace = false;
  output.SourceFd = source_fd;

  // Only a regular file at the screen's name may be rewritten in place; a
  // link (to whatever it points at) or any other entry is simply replaced.
  // The lookup saw what the name is, unless its file system did not say.
  mode_t type = host.Exists ? host.Type : 0;
  struct stat previous;
  if (host.Exists && type == 0 && lstat(host.Path.c_str(), &previous) == 0) type = previous.st_mode & S_IFMT;
  if (type == S_IFDIR) return kDosAccessDenied;
  const bool replacing_file = type == S_IFREG;

  for (int slot = 0; slot < kScreenTempSlots; ++slot) ClearDeadRun(output, ScreenTempPath(output, slot));
  const int error = CreateTemp(output);
  // A directory that takes no new files may still hold a screen we may write.
  if (error == kDosAccessDenied && replacing_file) return RewriteInPlace(output);
  return error;
}

int CommitOutputFile(OutputFile& output) {
  // Written in place, the screen is cut to its new length only after its last byte.
  if (output.InPlace) {
    const off_t end = lseek(output.Fd.Number, 0, SEEK_CUR);
    if (end < 0 || RetryWhileInterrupted([&] { return ftruncate(output.Fd.Number, end); }) != 0) {
      DiscardOutputFile(output);
      return kDosDiskWriteError;
    }
  }
  // After a power cut the screen is the old one or the new one, whole: the
  // data is on the disk before the new screen gets the name.
  if (RetryWhileInterrupted([&] { return fdatasync(output.Fd.Number); }) != 0) {
    DiscardOutputFile(output);
    return kDosDiskWriteError;
  }
  if (output.InPlace) {
    const FileHandle fd = output.Fd;
    output.Fd = kNoFile;
    return CloseFile(fd) != 0 ? kDosDiskWriteError : 0;
  }
  int error = TakeOwnerAndMode(output);
  if (error == 0 && output.TempPath.empty()) error = LinkTemp(output);
  // Renamed while still open, and so still locked: another run's clean-up
  // must not take a finished temporary for a dead run's.
  if (error == 0 && rename(output.TempPath.c_str(), output.FinalPath.c_str()) != 0) error = DosErrorNumber(errno);
  if (error != 0) {
    DiscardOutputFile(output);
    return error;
  }
  output.TempPath.clear();
  // The data is synced, so a failing close has lost nothing.
  close(output.Fd.Number);
  output.Fd = kNoFile;
  return 0;
}

void DiscardOutputFile(OutputFile& output) {
  if (!output.TempPath.empty()) unlink(output.TempPath.c_str());
  output.TempPath.clear();
  if (IsOpen(output.Fd)) close(output.Fd.Number);
  output.Fd = kNoFile;
}

}  // namespace zantobel
