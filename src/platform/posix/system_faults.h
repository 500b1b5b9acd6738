// POSIX, for the platform's tests only: system calls that a test can make
// fail or watch. Linked into the test binary, its open, flock, linkat and
// close stand in front of the C library's (which they call for everything
// they are not told to change), so the platform meets what only old
// kernels, odd file systems or a run beside it would show.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zantobel::test {

struct OpenCall {
  std::string Path;
  int Flags;
};

struct SystemFaults {
  int UnnamedFileErrno = 0;  // what an open with O_TMPFILE fails with
  int NewFileErrno = 0;      // what an open with O_CREAT fails with
  bool NoProc = false;       // a link from /proc/self/fd fails with ENOENT, as without /proc
  std::string FailCloseOf;   // a close of a descriptor opened with this path fails with EIO (it closes)
  // Called once, before the first non-blocking flock of a file created
  // with O_EXCL, with that file's path.
  std::function<void(const std::string& path)> BeforeLockOfNewFile;
  std::vector<OpenCall> Opens;  // every open asked for, in order
};

// The faults in force; a test sets them, and ResetSystemFaults ends them.
SystemFaults& Faults();
void ResetSystemFaults();

// The paths of the opens that asked to create a file with O_EXCL: the
// named temporaries tried.
std::vector<std::string> ExclusiveCreations();

}  // namespace zantobel::test
