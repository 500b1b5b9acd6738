// POSIX, for the platform's tests only: the system calls of system_faults.h.
#include "platform/posix/system_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdarg>
#include <string_view>

namespace zantobel::test {
namespace {

// Kept from a successful Open until the descriptor's Close. Path is the spelling the caller
// passed, so FailCloseOf must match it character for character.
struct OpenDescriptor {
  std::string Path;
  bool Exclusive;  // created with O_EXCL
};

// Made when first asked for and never destroyed: the C library may be
// called before any static object of the test is made, and after.
struct State {
  SystemFaults Faults;
  // The kernel hands out closed numbers again, so Close erases an entry and Open overwrites it; a
  // stale one would give a new file the old path.
  std::map<int, OpenDescriptor> Open;
};

State& TheState() {
  static State* const state = new State;
  return *state;
}

template <typename Function>
Function Next(const char* name) {
  // RTLD_NEXT finds the definition after this one in the search order. Calling open by name would
  // come back to the open below and recurse without end.
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// On Linux O_TMPFILE includes the O_DIRECTORY bit, so the whole mask is compared: a bare & would
// also take the open of a directory for an unnamed file.
bool AsksForUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

int Failed(int error) {
  errno = error;
  return -1;
}

int Open(const char* path, int flags, mode_t mode) {
  State& state = TheState();
  // Recorded before a fault can refuse the call, so ExclusiveCreations counts failed attempts as
  // well.
  state.Faults.Opens.push_back({path, flags});
  if (AsksForUnnamedFile(flags) && state.Faults.UnnamedFileErrno != 0) return Failed(state.Faults.UnnamedFileErrno);
  // Only the flags decide: with O_CREAT the open fails even when the file already exists.
  if (!AsksForUnnamedFile(flags) && (flags & O_CREAT) != 0 && state.Faults.NewFileErrno != 0) {
    return Failed(state.Faults.NewFileErrno);
  }
  using OpenFunction = int (*)(const char*, int, ...);
  static const OpenFunction next = Next<OpenFunction>("open");
  const int fd = next(path, flags, mode);
  const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !AsksForUnnamedFile(flags);
  if (fd >= 0) state.Open[fd] = {path, exclusive};
  return fd;
}

int Flock(int fd, int operation) {
  State& state = TheState();
  const auto open = state.Open.find(fd);
  if ((operation & LOCK_NB) != 0 && state.Faults.BeforeLockOfNewFile && open != state.Open.end() &&
      open->second.Exclusive) {
    // Taken out and cleared before it runs, since the hook may lock files itself and would
    // otherwise be called again from here. Inserting into a std::map keeps open valid while the
    // hook opens other files.
    const auto hook = std::move(state.Faults.BeforeLockOfNewFile);
    state.Faults.BeforeLockOfNewFile = nullptr;
    hook(open->second.Path);
  }
  using FlockFunction = int (*)(int, int);
  static const FlockFunction next = Next<FlockFunction>("flock");
  return next(fd, operation);
}

int Linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  if (TheState().Faults.NoProc && std::string_view(from).starts_with("/proc/")) return Failed(ENOENT);
  using LinkatFunction = int (*)(int, const char*, int, const char*, int);
  static const LinkatFunction next = Next<LinkatFunction>("linkat");
  return next(from_directory, from, to_directory, to, flags);
}

int Close(int fd) {
  State& state = TheState();
  const auto open = state.Open.find(fd);
  // Worked out before the erase, which invalidates open.
  const bool fails =
      open != state.Open.end() && !state.Faults.FailCloseOf.empty() && open->second.Path == state.Faults.FailCloseOf;
  if (open != state.Open.end()) state.Open.erase(open);
  using CloseFunction = int (*)(int);
  static const CloseFunction next = Next<CloseFunction>("close");
  const int result = next(fd);
  // The descriptor is really closed even when EIO is reported, so a test leaks none.
  return fails ? Failed(EIO) : result;
}

}  // namespace

SystemFaults& Faults() { return TheState().Faults; }

// Clears the list of opens too, but keeps State::Open: descriptors still open stay known to Flock
// and Close.
void ResetSystemFaults() { TheState().Faults = SystemFaults(); }

std::vector<std::string> ExclusiveCreations() {
  std::vector<std::string> paths;
  for (const OpenCall& call : TheState().Faults.Opens) {
    if ((call.Flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !AsksForUnnamedFile(call.Flags)) {
      paths.push_back(call.Path);
    }
  }
  return paths;
}

}  // namespace zantobel::test

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  // The caller passes a mode only with these flags; reading an argument that is not there is
  // undefined.
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return zantobel::test::Open(path, flags, mode);
}

int flock(int fd, int operation) { return zantobel::test::Flock(fd, operation); }

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags) {
  return zantobel::test::Linkat(from_directory, from, to_directory, to, flags);
}

int close(int fd) { return zantobel::test::Close(fd); }

}  // extern "C"
