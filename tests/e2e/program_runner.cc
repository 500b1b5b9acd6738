/*
 * Runs a program as a child process for the tests and gathers what it wrote and how it ended.
 * StartProgram forks, applies the run's limits, user and environment in the child, and executes
 * the program, directly or under strace; FinishProgram takes the returned pid and pipe end and
 * must be called once for each start, since it closes the one and reaps the other. The strace
 * helpers only build argument lists, which reach StartProgram through RunOptions. WaitUntil lets a
 * test act between the two halves of a run.
 */
#include "e2e/program_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

namespace zantobel::test {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  // With "/usr/bin:/bin" the first colon is at 8, so the next start is 9; the last entry ends at
  // 13, which moves start to 14, past the size, and ends the loop.
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

std::string StracePath() {
  const std::string strace = FindOnPath("strace");
  if (!strace.empty()) return strace;
  ADD_FAILURE() << "these tests need strace (Debian package strace)";
  return "strace";
}

std::vector<std::string> StraceLogging(const std::string& log, const std::string& calls, const std::string& path) {
  std::vector<std::string> arguments = {"-f", "-o", log};
  if (!path.empty()) arguments.insert(arguments.end(), {"-P", path});
  arguments.insert(arguments.end(), {"-e", "trace=" + calls});
  return arguments;
}

std::vector<std::string> StraceInjecting(const std::string& calls, const std::string& action, const std::string& path,
                                         const std::string& log) {
  std::vector<std::string> arguments = StraceLogging(log, calls, path);
  // For "rename" and "error=EIO" this adds "inject=rename:error=EIO"; a -P filter from
  // StraceLogging narrows the injection too.
  arguments.insert(arguments.end(), {"-e", "inject=" + calls + ":" + action});
  return arguments;
}

RunOptions Injecting(const std::string& calls, const std::string& error, bool without_unnamed_files) {
  RunOptions options;
  options.UnderStrace = StraceInjecting(calls, "error=" + error);
  options.WithoutUnnamedFiles = without_unnamed_files;
  return options;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is asked before the clock is read, so it is tried at least once even with a
  // limit of zero.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

StartedProgram StartProgram(const std::string& directory, const std::vector<std::string>& arguments,
                            const RunOptions& options) {
  // Looked up before the fork, so that a missing strace is recorded as a failure in the test's own
  // process and not in the child.
  const std::string strace = options.UnderStrace.empty() ? "" : StracePath();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    // The duplicate lacks the close-on-exec flag, so standard output survives execv while both
    // original pipe ends close.
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (options.StderrToConsole) dup2(pipe_fds[1], STDERR_FILENO);
    // A pending alarm is kept across execv, so the limit covers the program's run as well as this
    // setup.
    alarm(kRunTimeLimitSeconds);
    // Setup failures end with status 126 and a failed execv with 127; _exit skips the exit
    // handlers and buffered output copied from the test process.
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (options.FileSizeLimit) {
      const rlimit limit{*options.FileSizeLimit, *options.FileSizeLimit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.AddressSpaceLimit) {
      const rlimit limit{*options.AddressSpaceLimit, *options.AddressSpaceLimit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.Umask) umask(*options.Umask);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("ZANTOBEL_DRIVE_") + letter).c_str());
    for (const auto& [name, value] : options.Environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.AsUnprivilegedUser && geteuid() == 0) {
      // Groups go first and the uid last: after setuid the child no longer has the right to change
      // its groups.
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    }
    // Appends to the value already set from the run's Environment: "symbolize=0" becomes
    // "symbolize=0:detect_leaks=0".
    const auto add_asan_option = [](const char* option) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", ((asan != nullptr ? std::string(asan) + ":" : "") + option).c_str(), 1);
    };
    // A sanitizer build's leak check cannot work under ptrace; the rest of its checks can.
    if (!options.UnderStrace.empty()) add_asan_option("detect_leaks=0");
    // A preloaded library comes before the sanitizer's runtime, which it then must not mind.
    const std::string preload = "LD_PRELOAD=" + options.NoUnnamedFilesLibrary;
    if (options.WithoutUnnamedFiles) {
      add_asan_option("verify_asan_link_order=0");
      // putenv keeps the pointer itself, so preload must live until execv.
      if (options.UnderStrace.empty()) putenv(const_cast<char*>(preload.c_str()));
    }
    std::vector<char*> argv;
    if (!options.UnderStrace.empty()) {
      argv.push_back(const_cast<char*>(strace.c_str()));
      // Preloaded into the program only, not into strace.
      if (options.WithoutUnnamedFiles) {
        argv.push_back(const_cast<char*>("-E"));
        argv.push_back(const_cast<char*>(preload.c_str()));
      }
      for (const std::string& argument : options.UnderStrace) argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(const_cast<char*>(options.Binary.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // execv does not search PATH, and a relative name is resolved after the chdir above.
    execv(argv[0], argv.data());
    _exit(127);
  }
  // The parent must drop its write end, or the read loop in FinishProgram would never see the end
  // of the pipe.
  close(pipe_fds[1]);
  return StartedProgram{child, pipe_fds[0]};
}

ProgramRun FinishProgram(StartedProgram started) {
  ProgramRun run;
  char block[4096];
  ssize_t got;
  // Drained before waiting: a child that fills the pipe would otherwise block while the parent
  // waits for it.
  while ((got = read(started.ConsoleFd, block, sizeof block)) > 0) {
    run.Console.append(block, static_cast<std::size_t>(got));
  }
  close(started.ConsoleFd);
  int status = 0;
  rusage usage{};
  wait4(started.Pid, &status, 0, &usage);
  run.MaxResidentKib = usage.ru_maxrss;
  if (WIFEXITED(status)) run.ExitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.Signal = WTERMSIG(status);
  return run;
}

}  // namespace zantobel::test
