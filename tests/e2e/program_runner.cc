#include "e2e/program_runner.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace zantobel::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zantobel-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern;
  chmod(path.c_str(), 0755);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to the modes.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ignored)) {
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) chmod(entry.path().c_str(), 0755);
  }
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Read(const std::string& name) const {
  const Bytes bytes = ReadFileBytes(Path(name));
  return std::string(bytes.begin(), bytes.end());
}

bool TempDir::Exists(const std::string& name) const {
  struct stat info;
  return lstat(Path(name).c_str(), &info) == 0;
}

void TempDir::MakeDirectory(const std::string& name) const {
  if (mkdir(Path(name).c_str(), 0755) != 0) std::abort();
}

std::vector<std::string> TempDir::List(const std::string& name) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path(name))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string StracePath() {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  ADD_FAILURE() << "these tests need strace (Debian package strace)";
  return "strace";
}

StartedProgram StartProgram(const std::string& directory, const std::vector<std::string>& arguments,
                            const RunOptions& options) {
  const std::string strace = options.under_strace.empty() ? "" : StracePath();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) std::abort();
  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    dup2(pipe_fds[1], STDOUT_FILENO);
    if (options.stderr_to_console) dup2(pipe_fds[1], STDERR_FILENO);
    alarm(kRunTimeLimitSeconds);
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (options.file_size_limit) {
      const rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (options.address_space_limit) {
      const rlimit limit{*options.address_space_limit, *options.address_space_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.umask) umask(*options.umask);
    for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("ZANTOBEL_DRIVE_") + letter).c_str());
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    if (options.as_unprivileged_user && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    }
    if (!options.under_strace.empty()) {
      // A sanitizer build's leak check cannot work under ptrace; the rest of its checks can.
      const char* asan = std::getenv("ASAN_OPTIONS");
      setenv("ASAN_OPTIONS", ((asan != nullptr ? std::string(asan) + ":" : "") + "detect_leaks=0").c_str(), 1);
    }
    std::vector<char*> argv;
    if (!options.under_strace.empty()) {
      argv.push_back(const_cast<char*>(strace.c_str()));
      for (const std::string& argument : options.under_strace) argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(const_cast<char*>(options.binary.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[1]);
  return StartedProgram{child, pipe_fds[0]};
}

ProgramRun FinishProgram(StartedProgram started) {
  ProgramRun run;
  char block[4096];
  ssize_t got;
  while ((got = read(started.console_fd, block, sizeof block)) > 0) {
    run.console.append(block, static_cast<std::size_t>(got));
  }
  close(started.console_fd);
  int status = 0;
  rusage usage{};
  wait4(started.pid, &status, 0, &usage);
  run.max_resident_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

}  // namespace zantobel::testing
