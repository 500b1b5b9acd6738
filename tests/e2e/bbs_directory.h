// A small BBS in a temporary directory for end-to-end tests: status.dat
// pointing at DATA\ and AFILES\, a user.lst and templates; and the readable
// notations in which tests write the screens they expect.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bbs/user_record.h"
#include "e2e/program_runner.h"
#include "support/temp_dir.h"

namespace zantobel::test {

// Record n's name field ("@N") holds "User n".
UserRecord NumberedUser(int n);

// The caller every golden conversion of tests/e2e/conversions is made for, as user 1.
UserRecord GoldenCaller();

// The records one after the other, as user.lst holds them.
Bytes UserFileBytes(const std::vector<UserRecord>& users);

struct BbsDirectory {
  // status.dat names "DATA\" and "AFILES\"; user.lst holds user_count records.
  explicit BbsDirectory(int user_count = 3);

  void WriteUsers(const std::vector<UserRecord>& users) const;
  void WriteTemplate(std::string_view bytes, const std::string& name = "info.ans") const { Dir.Write(name, bytes); }
  std::string Screen(const std::string& name = "out.ans") const { return Dir.Read("AFILES/" + name); }
  bool HasScreen(const std::string& name = "out.ans") const { return Dir.Exists("AFILES/" + name); }
  ProgramRun Run(const std::vector<std::string>& arguments, const RunOptions& options = {}) const {
    return RunProgram(Dir.Root, arguments, options);
  }
  // The usual run: user 1, info.ans into out.ans.
  ProgramRun Convert(const std::string& switches = "") const;

  // A copy of the program (or of another built binary) inside the
  // directory, runnable by any user: the build tree may not be.
  std::string CopyOfProgram() const;
  std::string CopyOf(const std::string& binary) const;
  // Runs that copy as the unprivileged user (permission errors cannot be had as root).
  RunOptions Unprivileged() const;

  TempDir Dir;
};

// The output tests run twice: with unnamed files, and as on a file system
// without them (RunOptions::WithoutUnnamedFiles); and the name of each.
inline constexpr bool kBothKindsOfFileSystem[] = {false, true};
inline std::string FileSystemName(bool without_unnamed_files) {
  return without_unnamed_files ? "without unnamed files" : "with unnamed files";
}

// What AFILES holds besides out.ans: the temporary files runs left.
std::vector<std::string> Leftovers(const BbsDirectory& bbs);

// AFILES after a run that left nothing behind.
inline const std::vector<std::string> kOnlyTheScreen = {"out.ans"};

// The banner as the console shows it: clear screen, three lines, normal colour.
std::string BannerBytes();

// The console bytes of an orderly stop after the usage screen.
std::string UsageStopBytes(std::string_view message);

// The console bytes of a fatal error's report after the banner.
std::string FatalBytes(std::string_view line);

// Expands a console screen written readably: "{CLS}", "{LE}" (CR LF),
// "{NORMAL}", "{n}" for PC colour n, "{VERSION}" and "{DATE}" for the
// banner's; newlines are ignored; everything else is UTF-8 text.
std::string ExpandScreen(std::string_view notation);

// A golden console screen from GOLDEN_DIR, expanded.
std::string GoldenScreen(const std::string& name);

// ANSI art written readably, and back: every character stands for its
// CP437 byte ("║" is 0xBA), "{ESC}", "{CR}", "{LF}", "{CRLF}", "{EOF}"
// (0x1A) and "{xHH}" for any byte; newlines are ignored.
std::string ExpandArt(std::string_view notation);
std::string ArtNotation(std::string_view bytes);

}  // namespace zantobel::test
