/*
 * Runs a batch of DOS programs in a single DOSBox process and reports the output, exit code and
 * final screen of each. Runs are queued with Add. Run turns the queue into RUN.BAT, starts DOSBox
 * in a child process with the session's directory as drive C, waits for it and reads the result
 * files back. A run's index ties its batch lines, result file names and returned entry together.
 * The remaining functions prepare board directories, look up host files regardless of case and
 * compare a dumped screen with Linux console output.
 */
#include "dos/dosbox_session.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "e2e/bbs_directory.h"
#include "e2e/program_runner.h"

namespace zantobel::test {
namespace {

// The fast settings: the dynamic core at a fixed speed (the default,
// cycles=auto, runs a batch of small programs some 30 times slower).
std::string Configuration(int cycles) {
  return "[sdl]\noutput=surface\n"
         "[cpu]\ncore=dynamic\ncycles=fixed " +
         std::to_string(cycles) +
         "\n"
         "[mixer]\nnosound=true\n"
         "[speaker]\npcspeaker=false\n"
         "[dos]\nkeyboardlayout=none\n";
}

constexpr std::size_t kRunsPerDirectory = 100;  // DOSBox slows down in crowded directories

std::string ResultDirectory(std::size_t run) { return "RUNS\\D" + std::to_string(run / kRunsPerDirectory); }
// Run 250 with "R" and "OUT" becomes RUNS\D2\R50.OUT: the quotient picks the directory, the
// remainder the file. BatchLines and Run must both build names here, or results are not found.
std::string ResultName(std::size_t run, const char* kind, const char* extension) {
  return ResultDirectory(run) + "\\" + kind + std::to_string(run % kRunsPerDirectory) + "." + extension;
}
std::string HostPath(const std::string& dos_path) {
  std::string path = dos_path;
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// The batch lines that change to a directory such as "\BBS" or "D:\ART".
std::string ChangeDirectory(const std::string& directory) {
  // "D:\ART" becomes "D:" then "CD \ART", and a bare "D:" goes to the root of D. The drive is
  // selected on its own line because CD alone does not change the current drive.
  if (directory.size() >= 2 && directory[1] == ':') {
    return directory.substr(0, 2) + "\r\nCD " + (directory.size() > 2 ? directory.substr(2) : "\\") + "\r\n";
  }
  return "C:\r\nCD " + directory + "\r\n";
}

std::string BatchLines(const DosRun& run, std::size_t index) {
  const std::string output = "C:\\" + ResultName(index, "R", "OUT");
  const std::string found = "C:\\" + ResultName(index, "E", "TXT");
  const int e = run.ExpectedExitCode;
  std::string lines = ChangeDirectory(run.Directory);
  lines += run.Program + (run.Tail.empty() ? "" : " " + run.Tail) + (run.RedirectOutput ? ">" + output : "") + "\r\n";
  // DOSBox creates the file of "IF ... ECHO x >F" even when the condition is
  // false, empty: what the file holds is the answer.
  const std::string exactly = "ECHO exactly " + std::to_string(e) + " >" + found + "\r\n";
  // IF ERRORLEVEL n is true for n and every higher code, so equality takes two tests: 3 or more,
  // and not 4 or more. Code 0 needs only the upper test and 255 only the lower one.
  if (e == 0) {
    lines += "IF NOT ERRORLEVEL 1 " + exactly;
  } else if (e == 255) {
    lines += "IF ERRORLEVEL 255 " + exactly;
  } else {
    lines += "IF ERRORLEVEL " + std::to_string(e) + " IF NOT ERRORLEVEL " + std::to_string(e + 1) + " " + exactly;
  }
  if (e > 0)
    lines += "IF NOT ERRORLEVEL " + std::to_string(e) + " ECHO below " + std::to_string(e) + " >>" + found + "\r\n";
  // Appending with >> keeps what the "exactly" line wrote. With 3 expected and 5 returned, that
  // line leaves the file empty and this one adds "above 3".
  if (e < 255)
    lines += "IF ERRORLEVEL " + std::to_string(e + 1) + " ECHO above " + std::to_string(e) + " >>" + found + "\r\n";
  lines += "SCRDUMP.COM C:\\" + ResultName(index, "S", "SCR") + "\r\n";
  return lines;
}

void GiveToUnprivilegedUser(const std::string& root) {
  bool given = chown(root.c_str(), kUnprivilegedId, kUnprivilegedId) == 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // The lchown call stands before "&& given" so that one failure does not stop the remaining
    // entries from being tried. It changes a symbolic link itself, not its target. The iterator
    // does not yield the root, hence the separate chown above.
    given = lchown(entry.path().c_str(), kUnprivilegedId, kUnprivilegedId) == 0 && given;
  }
  if (!given) ADD_FAILURE() << "could not give " << root << " to the unprivileged user";
}

}  // namespace

std::string ReadHostFile(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> ReadInAnyCase(const std::string& root, const std::string& relative) {
  const std::optional<std::string> path = FindInAnyCase(root, relative);
  if (!path) return std::nullopt;
  return ReadHostFile(*path);
}

// An absent file gives "(none)" and an empty one gives "", so a comparison can tell them apart.
std::string FileOrNone(const DosBoxSession& session, const std::string& relative) {
  return ReadInAnyCase(session.Root.Root, relative).value_or("(none)");
}

std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string path = std::filesystem::relative(entry.path(), root).string();
    if (path.rfind("RUNS", 0) == 0 || path == "ZANTOBEL.COM" || path == "SCRDUMP.COM") continue;
    if (entry.is_directory()) {
      // The trailing slash marks a directory, so empty directories also count when two snapshots
      // are compared.
      files[path + "/"] = "";
    } else {
      files[path] = ReadHostFile(entry.path().string());
    }
  }
  return files;
}

std::string Numbered(const char* prefix, std::size_t n) {
  std::string name = prefix;
  name += std::to_string(n);
  return name;
}

std::string DosProgramPath() {
  const char* path = std::getenv("ZANTOBEL_DOS_COM");
  // The environment variable wins even when set to an empty string; Run then copies no
  // ZANTOBEL.COM.
  return path != nullptr ? path : ZANTOBEL_DOS_COM_BUILT;
}

DosBoxSession::DosBoxSession() { Root.MakeDirectory("RUNS"); }

// Returns the position of this run's entry in the vector from Run. A code outside 0 to 255 fails
// the test, but the run is still queued.
std::size_t DosBoxSession::Add(const DosRun& run) {
  if (run.ExpectedExitCode < 0 || run.ExpectedExitCode > 255)
    ADD_FAILURE() << "no ERRORLEVEL is " << run.ExpectedExitCode << " (" << run.Tail << ")";
  Runs.push_back(run);
  return Runs.size() - 1;
}

// Returns one result per queued run in Add order, or an empty vector on failure or a deliberate
// kill, so check the size before indexing. Use a session for one Run only: copy_file throws when
// its target already exists.
std::vector<DosRunResult> DosBoxSession::Run(int time_limit_seconds) {
  const std::string dosbox = FindOnPath("dosbox");
  if (dosbox.empty()) {
    ADD_FAILURE() << "these tests need dosbox (Debian package dosbox)";
    return {};
  }
  const std::string program = DosProgramPath();
  if (!program.empty()) std::filesystem::copy_file(program, Root.Path("ZANTOBEL.COM"));
  std::filesystem::copy_file(SCRDUMP_COM, Root.Path("SCRDUMP.COM"));
  // LAUNCH.COM only where a run needs it: the tests compare what DOS left on the drive.
  if (std::any_of(Runs.begin(), Runs.end(), [](const DosRun& run) { return run.Program == "LAUNCH.COM"; })) {
    std::filesystem::copy_file(LAUNCH_COM, Root.Path("LAUNCH.COM"));
  }
  std::string batch = "@ECHO OFF\r\nSET PATH=Z:\\;C:\\\r\n";
  for (std::size_t i = 0; i < Runs.size(); ++i) {
    if (i % kRunsPerDirectory == 0) Root.MakeDirectory(HostPath(ResultDirectory(i)));
    batch += BatchLines(Runs[i], i);
  }
  Root.Write("RUNS/RUN.BAT", batch);

  // DOSBox's own files (its settings, its home, its messages) stay off the drives.
  TempDir own;
  own.Write("FAST.CONF", Configuration(Cycles));
  own.MakeDirectory("home");
  // Ownership is handed over after the last file is written, so that the batch and settings files
  // are included.
  if (AsUnprivilegedUser) {
    GiveToUnprivilegedUser(Root.Root);
    GiveToUnprivilegedUser(own.Root);
    if (DriveD) GiveToUnprivilegedUser(*DriveD);
  }
  std::vector<std::string> arguments = {dosbox, "-conf", own.Path("FAST.CONF"), "-c", "mount c " + Root.Root};
  if (DriveD) arguments.insert(arguments.end(), {"-c", "mount d " + *DriveD});
  // CALL returns control to the command list when the batch ends, so the final exit is reached and
  // DOSBox terminates.
  arguments.insert(arguments.end(), {"-c", "c:", "-c", "call \\RUNS\\RUN.BAT", "-c", "exit"});
  const std::string log = own.Path("dosbox.log");

  const pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    setpgid(0, 0);
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null_fd = open("/dev/null", O_RDONLY);
    if (log_fd < 0 || null_fd < 0) _exit(126);
    dup2(null_fd, STDIN_FILENO);
    dup2(log_fd, STDOUT_FILENO);
    dup2(log_fd, STDERR_FILENO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("HOME", own.Path("home").c_str(), 1);
    unsetenv("DISPLAY");
    if (AsUnprivilegedUser && geteuid() == 0) {
      // Groups go first and the user id last, because a process that has given up root may no
      // longer change its groups.
      if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(126);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Parent and child both set the process group, so it exists whichever runs first and
  // kill(-child) reaches DOSBox and its descendants.
  setpgid(child, child);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    // A kill requested by KillWhen is not a test failure: Killed tells it apart from the other
    // empty returns. The waitpid after the signal reaps the child.
    if (KillWhen && KillWhen()) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      Killed = true;
      return {};
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      ADD_FAILURE() << "DOSBox did not finish " << Runs.size() << " runs in " << time_limit_seconds
                    << " seconds (a run that waits for the keyboard, or hangs); its messages:\n"
                    << ReadHostFile(log);
      return {};
    }
    // The shorter sleep lets KillWhen strike close to the moment it becomes true.
    std::this_thread::sleep_for(std::chrono::milliseconds(KillWhen ? 1 : 10));
  }
  // This also catches the child's own exits: 126 when its setup fails, 127 when execv does.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "DOSBox failed (wait status " << status << "); its messages:\n" << ReadHostFile(log);
    return {};
  }

  std::vector<DosRunResult> results(Runs.size());
  for (std::size_t i = 0; i < Runs.size(); ++i) {
    DosRunResult& result = results[i];
    if (Runs[i].RedirectOutput) {
      const std::optional<std::string> output = FindInAnyCase(Root.Root, HostPath(ResultName(i, "R", "OUT")));
      result.Output = output ? ReadHostFile(*output) : "(no redirection file)";
    }
    const std::optional<std::string> found = FindInAnyCase(Root.Root, HostPath(ResultName(i, "E", "TXT")));
    result.ExitCodeFound = found ? ReadHostFile(*found) : "";
    while (!result.ExitCodeFound.empty() &&
           (result.ExitCodeFound.back() == '\n' || result.ExitCodeFound.back() == '\r'))
      result.ExitCodeFound.pop_back();
    // Anything else, including a missing file, counts as a mismatch, and ExitCodeFound keeps the
    // text for the test's message.
    result.ExitCodeMatches = result.ExitCodeFound == "exactly " + std::to_string(Runs[i].ExpectedExitCode);
    const std::optional<std::string> dump = FindInAnyCase(Root.Root, HostPath(ResultName(i, "S", "SCR")));
    if (!dump) {
      result.ScreenError = "SCRDUMP.COM wrote no screen";
    } else {
      ReadScreenDump(ReadHostFile(*dump), result.Screen, result.ScreenError);
    }
  }
  return results;
}

testing::AssertionResult ScreenShows(const DosRunResult& result, std::string_view linux_console) {
  if (!result.ScreenError.empty()) return testing::AssertionFailure() << result.ScreenError;
  TextScreen expected;
  std::string error;
  if (!LayOutConsole(linux_console, kDosBoxNormalAttribute, expected, error))
    return testing::AssertionFailure() << "the Linux console output cannot be laid out: " << error;
  if (result.Screen == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the DOS screen:\n"
                                     << DescribeScreen(result.Screen, kDosBoxNormalAttribute)
                                     << "the Linux console laid out on the PC screen:\n"
                                     << DescribeScreen(expected, kDosBoxNormalAttribute);
}

// Splits off a runtime error line only when it ends the output. "Hi\r\nRuntime error 103 at
// Foo.\r\n" gives "Hi\r\n" and the error line; if more text follows, everything stays in console
// and line is empty.
void SplitRuntimeErrorLine(std::string_view output, std::string& console, std::string& line) {
  static const std::regex kLine("Runtime error [0-9]{3} at [A-Za-z]+\\.\r\n");
  const std::size_t at = output.rfind("Runtime error ");
  if (at != std::string_view::npos && std::regex_match(output.begin() + at, output.end(), kLine)) {
    console = output.substr(0, at);
    line = output.substr(at);
  } else {
    console = output;
    line.clear();
  }
}

// An empty directory puts the board at the root itself. The two paths stored in STATUS.DAT must
// name the directories created here.
void WriteBoard(const TempDir& root, const std::string& directory, const std::vector<UserRecord>& users) {
  const std::string prefix = directory.empty() ? "" : directory + "/";
  if (!directory.empty()) std::filesystem::create_directories(root.Path(directory));
  root.Write(prefix + "STATUS.DAT", StatusFileBytes("DATA\\", "AFILES\\"));
  root.MakeDirectory(prefix + "DATA");
  root.MakeDirectory(prefix + "AFILES");
  root.Write(prefix + "DATA/USER.LST", UserFileBytes(users));
}

// Resolves the path one component at a time, so each level may differ in case; "runs/d0" finds
// RUNS/D0. Only ASCII letters are folded. Empty components are skipped, so an empty relative path
// returns the root.
std::optional<std::string> FindInAnyCase(const std::string& root, const std::string& relative) {
  std::filesystem::path at = root;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    const std::string part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    const auto upper = [](std::string text) {
      for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      return text;
    };
    std::error_code error;
    bool matched = false;
    // With the error_code overload, a missing or unreadable directory yields no entries instead of
    // throwing, and the result is nullopt.
    for (const auto& entry : std::filesystem::directory_iterator(at, error)) {
      if (upper(entry.path().filename().string()) == upper(part)) {
        at = entry.path();
        matched = true;
        break;
      }
    }
    if (!matched) return std::nullopt;
  }
  return at.string();
}

}  // namespace zantobel::test
