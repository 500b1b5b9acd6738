// Running the built program for end-to-end tests: a temporary BBS
// directory, the real binary as a child process, its console bytes and exit status.
#pragma once

#include <sys/resource.h>

#include <optional>
#include <string>
#include <vector>

#include "bbs_fixture.h"

namespace zantobel::testing {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends. Readable and searchable by all, so
// runs as an unprivileged user can get in.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return path + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const { WriteFileBytes(Path(name), ToBytes(bytes)); }
  void Write(const std::string& name, const Bytes& bytes) const { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDirectory(const std::string& name) const;
  std::vector<std::string> List(const std::string& name = ".") const;

  std::string path;
};

struct RunOptions {
  std::string binary = ZANTOBEL_BINARY;
  std::optional<rlim_t> file_size_limit;
  bool as_unprivileged_user = false;  // the "nobody" user, when run as root
  std::optional<mode_t> umask;
  // Set in the run's environment, after every ZANTOBEL_DRIVE_ variable of
  // the test's own environment is removed.
  std::vector<std::pair<std::string, std::string>> environment;
  std::optional<rlim_t> address_space_limit;
  bool stderr_to_console = false;  // else standard error goes where the test's own goes
  // Arguments that go before the program's own: the run becomes
  // "strace STRACE_ARGUMENTS... PROGRAM ARGUMENTS...".
  std::vector<std::string> under_strace;
};

struct ProgramRun {
  int exit_status = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string console;  // everything written to standard output
  long max_resident_kib = 0;
};

// A started run: the child and the read end of its standard output.
struct StartedProgram {
  pid_t pid = -1;
  int console_fd = -1;
};

StartedProgram StartProgram(const std::string& directory, const std::vector<std::string>& arguments,
                            const RunOptions& options = {});
// Reads the console to its end and waits for the child.
ProgramRun FinishProgram(StartedProgram started);

inline ProgramRun RunProgram(const std::string& directory, const std::vector<std::string>& arguments,
                             const RunOptions& options = {}) {
  return FinishProgram(StartProgram(directory, arguments, options));
}

// The strace binary, found on PATH; the test fails without it (Debian package strace).
std::string StracePath();

// A run is killed by SIGALRM after this long: a run that hangs fails its
// test instead of stopping the suite.
inline constexpr unsigned kRunTimeLimitSeconds = 60;

// The uid and gid runs as_unprivileged_user take.
inline constexpr unsigned kUnprivilegedId = 65534;

}  // namespace zantobel::testing
