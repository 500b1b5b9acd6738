// Running the built program for end-to-end tests: the real binary as a
// child process in a directory, its console bytes and exit status.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zantobel::test {

struct RunOptions {
  std::string Binary = ZANTOBEL_BINARY;
  std::optional<rlim_t> FileSizeLimit;
  std::optional<rlim_t> AddressSpaceLimit;
  bool AsUnprivilegedUser = false;  // the "nobody" user, when run as root
  std::optional<mode_t> Umask;
  // Set in the run's environment, after every ZANTOBEL_DRIVE_ variable of
  // the test's own environment is removed.
  std::vector<std::pair<std::string, std::string>> Environment;
  bool StderrToConsole = false;  // else standard error goes where the test's own goes
  // Arguments that go before the program's own: the run becomes
  // "strace UNDER_STRACE... PROGRAM ARGUMENTS...".
  std::vector<std::string> UnderStrace;
  // The run meets a file system without unnamed files (O_TMPFILE is refused),
  // by this library preloaded into it.
  bool WithoutUnnamedFiles = false;
  std::string NoUnnamedFilesLibrary = NO_UNNAMED_FILES_LIBRARY;
};

struct ProgramRun {
  int ExitStatus = -1;  // -1 when ended by a signal
  int Signal = 0;
  std::string Console;  // everything written to standard output
  long MaxResidentKib = 0;
};

// A started run: the child and the read end of its standard output.
struct StartedProgram {
  pid_t Pid = -1;
  int ConsoleFd = -1;
};

StartedProgram StartProgram(const std::string& directory, const std::vector<std::string>& arguments,
                            const RunOptions& options = {});
// Reads the console to its end and waits for the child.
ProgramRun FinishProgram(StartedProgram started);

inline ProgramRun RunProgram(const std::string& directory, const std::vector<std::string>& arguments,
                             const RunOptions& options = {}) {
  return FinishProgram(StartProgram(directory, arguments, options));
}

// The program name in a directory of PATH; empty when there is none.
std::string FindOnPath(const std::string& name);

// The strace binary, found on PATH; the test fails without it (Debian package strace).
std::string StracePath();

// The calls that rename a file.
inline constexpr char kRenameCalls[] = "rename,renameat,renameat2";

// UnderStrace arguments that write the calls ("flock", "open,openat") to
// the log file; only calls on path, as the program names it, when one is given.
std::vector<std::string> StraceLogging(const std::string& log, const std::string& calls, const std::string& path = "");

// UnderStrace arguments that make the calls ("rename,renameat") do action
// instead ("signal=SIGKILL", "error=EIO", "delay_enter=2000000"); only
// for calls on path, as the program names it, when one is given. The
// calls go to log, when a test watches for them.
std::vector<std::string> StraceInjecting(const std::string& calls, const std::string& action,
                                         const std::string& path = "", const std::string& log = "/dev/null");

// Options for a run whose calls fail with error ("EIO"), on a file system
// with or without unnamed files.
RunOptions Injecting(const std::string& calls, const std::string& error, bool without_unnamed_files);

// Asks done every millisecond until it holds or limit has passed, for a
// test that waits for a run to reach a point; whether it held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// A run is killed by SIGALRM after this long: a run that hangs fails its
// test instead of stopping the suite.
inline constexpr unsigned kRunTimeLimitSeconds = 60;

// The uid and gid runs as AsUnprivilegedUser take.
inline constexpr unsigned kUnprivilegedId = 65534;

}  // namespace zantobel::test
