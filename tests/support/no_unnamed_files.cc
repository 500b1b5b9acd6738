// Preloaded into a run (LD_PRELOAD) to stand for a file system without
// unnamed files: every open that asks for O_TMPFILE fails as such a file
// system answers, with EOPNOTSUPP. Every other open goes through.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

// O_TMPFILE contains the O_DIRECTORY bit, so all its bits are compared; a test for any common bit
// would also refuse ordinary opens of directories.
bool AsksForUnnamedFile(int flags) { return (flags & O_TMPFILE) == O_TMPFILE; }

// RTLD_NEXT searches the libraries loaded after this one and so finds the C library's function.
// Calling open by name here would come back to the wrapper without end.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Callers pass a mode only with O_CREAT or O_TMPFILE. Reading one in other cases would be
// undefined behaviour, so 0 stands in, which the real call ignores.
mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || AsksForUnnamedFile(flags) ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);

// Fails the way a system call wrapper does, with -1 and the reason in errno.
int Refused() {
  errno = EOPNOTSUPP;
  return -1;
}

}  // namespace

extern "C" {

// The real function is looked up at the first call that goes through and kept in the static. #name
// turns the macro's argument into the symbol to find, so open64 forwards to open64 and not to
// open.
#define ZANTOBEL_OPEN(name)                                     \
  int name(const char* path, int flags, ...) {                  \
    va_list arguments;                                          \
    va_start(arguments, flags);                                 \
    const mode_t mode = ModeArgument(flags, arguments);         \
    va_end(arguments);                                          \
    if (AsksForUnnamedFile(flags)) return Refused();            \
    static const OpenFunction next = Next<OpenFunction>(#name); \
    return next(path, flags, mode);                             \
  }

#define ZANTOBEL_OPENAT(name)                                       \
  int name(int directory, const char* path, int flags, ...) {       \
    va_list arguments;                                              \
    va_start(arguments, flags);                                     \
    const mode_t mode = ModeArgument(flags, arguments);             \
    va_end(arguments);                                              \
    if (AsksForUnnamedFile(flags)) return Refused();                \
    static const OpenAtFunction next = Next<OpenAtFunction>(#name); \
    return next(directory, path, flags, mode);                      \
  }

// Programs built for large files call the 64 names, so both spellings are covered. C linkage keeps
// the names unmangled, which lets the loader bind calls to them.
ZANTOBEL_OPEN(open)
ZANTOBEL_OPEN(open64)
ZANTOBEL_OPENAT(openat)
ZANTOBEL_OPENAT(openat64)

}  // extern "C"
