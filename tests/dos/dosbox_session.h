// Runs the DOS program in headless DOSBox, many runs in one session.
//
// A session is a temporary directory mounted as drive C (and, if asked,
// another as drive D). The test writes every input into it before the
// session starts (DOSBox reads a directory once and keeps what it saw),
// adds its runs, and Run writes one batch file for all of them and starts
// DOSBox. For each run the batch changes to the run's directory, runs
// ZANTOBEL.COM with the run's command tail and its standard output
// redirected to a file, tests the ERRORLEVEL against the expected exit code
// exactly (IF ERRORLEVEL n IF NOT ERRORLEVEL n+1), and has SCRDUMP.COM
// write the text screen to a file.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bbs/user_record.h"
#include "dos/text_screen.h"
#include "support/temp_dir.h"

namespace zantobel::test {

// The DOS program under test: the build's ZANTOBEL.COM, or the one that
// $ZANTOBEL_DOS_COM names; empty when there is none.
std::string DosProgramPath();

// For the tests that run the DOS program.
#define SKIP_WITHOUT_DOS_PROGRAM() \
  if (DosProgramPath().empty()) GTEST_SKIP() << "the build makes no DOS program (ZANTOBEL_DOS is OFF)"

struct DosRun {
  std::string Directory = "\\";  // the current directory on drive C, as DOS writes it
  std::string Tail;              // the command tail after "ZANTOBEL.COM"
  int ExpectedExitCode = 0;
  // False: standard output is not redirected, so it goes to the screen.
  bool RedirectOutput = true;
  // Run instead of ZANTOBEL.COM: SCRDUMP.COM or a batch command, for testing the harness;
  // LAUNCH.COM, which runs ZANTOBEL.COM as DOS would after other programs; MEASURE.COM.
  std::string Program = "ZANTOBEL.COM";
};

// A run of another program or command, for testing the harness.
inline DosRun OtherProgram(const std::string& program, const std::string& tail, int expected_exit_code) {
  DosRun run;
  run.Program = program;
  run.Tail = tail;
  run.ExpectedExitCode = expected_exit_code;
  return run;
}

// A run of ZANTOBEL.COM in directory, as DOS writes it ("\\BBS").
inline DosRun Program(const std::string& directory, const std::string& tail, int expected_exit_code = 0) {
  DosRun run;
  run.Directory = directory;
  run.Tail = tail;
  run.ExpectedExitCode = expected_exit_code;
  return run;
}

struct DosRunResult {
  bool ExitCodeMatches = false;
  std::string ExitCodeFound;  // "exactly N", or "below N" / "above N" for the expected N
  std::string Output;         // what standard output wrote into the redirection's file
  TextScreen Screen;
  std::string ScreenError;  // empty when Screen was read from a good dump
};

struct DosBoxSession {
  DosBoxSession();

  // Adds a run; returns its index in Run's results.
  std::size_t Add(const DosRun& run);
  // Runs every run added in one DOSBox session, killed after the time limit.
  // Empty, with a test failure saying why, when DOSBox did not finish.
  std::vector<DosRunResult> Run(int time_limit_seconds = 120);

  TempDir Root;  // drive C
  std::optional<std::string> DriveD;
  // Polled while DOSBox runs: when it returns true, DOSBox is killed
  // (SIGKILL, as a crash stops a PC), Killed is set and Run returns nothing.
  std::function<bool()> KillWhen;
  bool Killed = false;
  // Runs DOSBox as the unprivileged user, after giving it the directories:
  // a host file without write permission is then read-only for DOS.
  bool AsUnprivilegedUser = false;
  // DOSBox's fixed speed, in instructions per millisecond: the default is as
  // fast as the host allows; lower keeps a run long enough to watch.
  int Cycles = 1000000;
  std::vector<DosRun> Runs;
};

// Whether the text screen a run left is what the Linux build's console
// output for the same run shows, laid out on the PC screen whose normal
// colour is DOSBox's; the difference, row by row, when it is not.
testing::AssertionResult ScreenShows(const DosRunResult& result, std::string_view linux_console);

// The Linux build's standard output: what its console wrote, and the
// runtime error line after it ("" when there is none). On DOS the line goes
// through standard output and the rest to the screen.
void SplitRuntimeErrorLine(std::string_view output, std::string& console, std::string& line);

// A board in directory (relative to root, "" for root itself): STATUS.DAT
// naming DATA\ and AFILES\, and DATA\USER.LST holding users.
void WriteBoard(const TempDir& root, const std::string& directory, const std::vector<UserRecord>& users);

// The file at a DOS-style relative path ("AFILES/OUT.ANS") under root,
// matched in any case as DOS matches names; nullopt when there is none.
std::optional<std::string> FindInAnyCase(const std::string& root, const std::string& relative);

// A host file's bytes; and those of the file FindInAnyCase finds, nullopt when there is none.
std::string ReadHostFile(const std::string& path);
std::optional<std::string> ReadInAnyCase(const std::string& root, const std::string& relative);

// The bytes of the file FindInAnyCase finds on drive C, or "(none)" when DOS left no such file.
std::string FileOrNone(const DosBoxSession& session, const std::string& relative);

// Every file and directory under root, by its path (a directory's ends in
// '/'), with its bytes; but the harness's own (RUNS, ZANTOBEL.COM and
// SCRDUMP.COM at the top).
std::map<std::string, std::string> Files(const std::string& root);

// prefix and n, as "S12" (without GCC 12's false -Wrestrict for "S" + std::to_string(n)).
std::string Numbered(const char* prefix, std::size_t n);

}  // namespace zantobel::test
