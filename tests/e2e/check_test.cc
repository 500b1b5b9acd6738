// zantobel-check through the real program: golden reports (a template
// beside the report it gives, in tests/e2e/checks), the checks that cannot
// be made, and the caller's screen it shows.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

UserRecord Caller(const std::string& name, const std::string& postcode) {
  UserRecord caller;
  PutShortString(caller.Bytes, kUserFieldN, name);       // @N
  PutShortString(caller.Bytes, kUserFieldR, "R. Name");  // @R
  PutShortString(caller.Bytes, kUserFieldZ, postcode);   // @Z
  return caller;
}

// Names of 9, 12 and 36 characters, the field's most.
void WriteCheckedCallers(const BbsDirectory& bbs) {
  bbs.WriteUsers({NumberedUser(0), Caller("Night Owl", "PO1 2AB"), Caller("Twelve Chars", "CB7 4AA"),
                  Caller("The Most Extraordinarily Long Handle", "NR21 0XX")});
}

ProgramRun Check(const BbsDirectory& bbs, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.Binary = CHECK_BINARY;
  options.StderrToConsole = true;
  return bbs.Run(arguments, options);
}

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

// Each NAME.template (in the art notation) is checked as NAME.ans against
// every caller and the widest and narrowest values, or with the options and
// callers NAME.args names; the report must be NAME.report, and the exit
// status 0 when it ends in the line that says the template is aligned, else
// 1. With ZANTOBEL_UPDATE_GOLDEN set, a report that differs is written back
// instead, for review.
TEST(Checks, GoldenReports) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CHECKS_DIR)) {
    if (entry.path().extension() != ".template") continue;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    const std::string name = base.filename().string();
    SCOPED_TRACE(name);
    ++cases;
    bbs.WriteTemplate(ExpandArt(ReadText(entry.path())), name + ".ans");
    // Options go before the template, callers after it.
    std::vector<std::string> arguments{name + ".ans"};
    if (std::filesystem::exists(base.string() + ".args")) {
      std::istringstream words(ReadText(base.string() + ".args"));
      for (std::string word; words >> word;) {
        arguments.insert(word.starts_with("--") ? arguments.begin() : arguments.end(), word);
      }
    }
    const ProgramRun run = Check(bbs, arguments);
    const std::string expected = ReadText(base.string() + ".report");
    EXPECT_EQ(run.Console, expected);
    const bool aligned = expected.find("\n" + name + ".ans: aligned for ") != std::string::npos ||
                         expected.starts_with(name + ".ans: aligned for ");
    EXPECT_EQ(run.ExitStatus, aligned ? 0 : 1);
    if (run.Console != expected && std::getenv("ZANTOBEL_UPDATE_GOLDEN") != nullptr) {
      WriteFileBytes(base.string() + ".report", ToBytes(run.Console));
    }
  }
  EXPECT_GT(cases, 0);
}

TEST(Checks, CallersNamedOnTheCommandLine) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  // Up to 12 characters the name fits; the check of those callers passes.
  ProgramRun run = Check(bbs, {"box.ans", "1", "2"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "box.ans: aligned for 2 callers\n");
  run = Check(bbs, {"box.ans", "3"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "box.ans:1:1: @N is cut for caller 3 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given\n");
  run = Check(bbs, {"box.ans", "narrowest"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "box.ans: aligned for the narrowest made-up caller\n");
  run = Check(bbs, {"box.ans", "1", "narrowest"});
  EXPECT_EQ(run.Console, "box.ans: aligned for 1 caller and the narrowest made-up caller\n");
}

// Each caller is counted once, whatever the number of problems it has; two
// problems of one caller are two lines.
TEST(Checks, CountsCallersNotProblems) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  // Row 1 cuts @N for callers 3 and widest; on row 2 the same callers move the "|" and cut @R.
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|{CRLF}@N|"), "two.ans");
  const ProgramRun run = Check(bbs, {"two.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "two.ans:1:1: @N is cut for caller 3 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given (and for 1 other caller)\n"
            "two.ans:2:3: \"|\" moves 34 columns right for caller 3 (The Most Extraordinarily Long Handle): @N at 2:1 "
            "is 36 wide and nothing moves the cursor back before the \"|\"; fix: put a cursor move (ESC[nC) before "
            "the \"|\" (and for 4 other callers)\n");
}

// Callers alike one after another (records never filled in, say) are checked
// once, but each is counted.
TEST(Checks, CallersAlikeAreEachCounted) {
  BbsDirectory bbs;
  const UserRecord long_name = Caller("The Most Extraordinarily Long Handle", "");
  bbs.WriteUsers({NumberedUser(0), long_name, long_name, long_name, Caller("Night Owl", ""), long_name});
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  const ProgramRun run = Check(bbs, {"box.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "box.ans:1:1: @N is cut for caller 1 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given (and for 4 other callers)\n");
}

// A template with more problems than a SysOp can read: the first 1000 in
// the template, then one line that says there are more.
TEST(Checks, ListsTheFirstThousandProblems) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  std::string rows;
  for (int i = 0; i < 1200; ++i) rows += "@N|\r\n";
  bbs.WriteTemplate(rows, "many.ans");
  const ProgramRun run = Check(bbs, {"many.ans", "3"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(std::count(run.Console.begin(), run.Console.end(), '\n'), 1001);
  EXPECT_TRUE(run.Console.starts_with("many.ans:1:3: \"|\" moves 34 columns right")) << run.Console.substr(0, 200);
  EXPECT_NE(run.Console.find("\nmany.ans:1000:3: \"|\" moves 34 columns right"), std::string::npos);
  EXPECT_TRUE(run.Console.ends_with("\nmany.ans: more problems than these, not listed: mend these first\n"));
}

// A backspace in the caller's data draws the value over its own cells: that
// does not cut it, and the room is counted from its first cell.
TEST(Checks, ValueDrawnOverItsOwnCells) {
  BbsDirectory bbs;
  bbs.WriteUsers({NumberedUser(0), Caller("AB\bCD", "")});
  bbs.WriteTemplate(ExpandArt("@N{ESC}[2C|"), "own.ans");
  const ProgramRun run = Check(bbs, {"own.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 1);
  // The value is 5 bytes but 3 cells wide: undoing a shift of 3 overshoots.
  EXPECT_EQ(run.Console,
            "own.ans:1:1: @N is cut for caller 1 (AB\u25d8CD): room 3 needed here, 2 given\n"
            "own.ans:1:5: \"|\" moves 2 columns left for caller 1 (AB\u25d8CD): the shift of 3 that @N at 1:1 makes is "
            "undone at ESC[2C\n");
}

TEST(Checks, ChecksThatCannotBeMade) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate("@N", "info.ans");
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Message;
  } cases[] = {
      {"no template", {}, "usage: zantobel-check [--strict] [--show USER] TEMPLATE [USER ...]\n"},
      {"--show without a user", {"--show"}, "usage: zantobel-check [--strict] [--show USER] TEMPLATE [USER ...]\n"},
      {"an unknown option",
       {"--fast", "info.ans"},
       "usage: zantobel-check [--strict] [--show USER] TEMPLATE [USER ...]\n"},
      {"a missing template", {"missing.ans"}, "zantobel-check: Invalid input file.\n"},
      {"a user number that is not one", {"info.ans", "abc"}, "zantobel-check: Invalid user number #0: abc\n"},
      {"a user past the user file", {"info.ans", "4"}, "zantobel-check: Invalid user number: 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ProgramRun run = Check(bbs, c.Arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Console, c.Message);
  }

  std::remove(bbs.Dir.Path("DATA/USER.LST").c_str());
  ProgramRun run = Check(bbs, {"info.ans"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console, "zantobel-check: Runtime error 002 at LoadCallerRecord.\n");
  std::remove(bbs.Dir.Path("status.dat").c_str());
  run = Check(bbs, {"info.ans"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console, "zantobel-check: Could not find STATUS.DAT in current directory.\n");
}

TEST(Checks, FindsTheBoardsFilesAsTheProgramDoes) {
  // A real board's layout: status.dat names C:\TG\DATA\ from the BBS directory dosc/TG.
  TempDir dir;
  for (const char* name : {"dosc", "dosc/TG", "dosc/TG/DATA", "dosc/TG/AFILES"}) dir.MakeDirectory(name);
  dir.Write("dosc/TG/status.dat", StatusFileBytes("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\"));
  dir.Write("dosc/TG/DATA/USER.LST", UserFileBytes({NumberedUser(0), Caller("Night Owl", "")}));
  dir.Write("dosc/TG/INFO.ANS", "@N|");
  RunOptions options;
  options.Binary = CHECK_BINARY;
  const ProgramRun run = RunProgram(dir.Path("dosc/TG"), {"c:info.ans", "1"}, options);
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "c:info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N at 1:1 is 9 wide and "
            "nothing moves the cursor back before the \"|\"; fix: put a cursor move (ESC[nC) before the \"|\"\n");
}

TEST(Checks, ShowsTheCallersScreenWithItsProblemsMarked) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("{ESC}[1;33m@N|{CRLF}"), "info.ans");
  ProgramRun run = Check(bbs, {"--show", "1", "info.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  // Bold yellow on black; the misplaced "|" in reverse video. Only caller 1's problems are listed.
  const std::string screen = "\x1b[0;1;33;40mNight Owl\x1b[0;1;7;33;40m|\x1b[0m\n";
  EXPECT_EQ(run.Console, screen +
                             "info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N at 1:1 is 9 wide "
                             "and nothing moves the cursor back before the \"|\"; fix: put a cursor move (ESC[nC) "
                             "before the \"|\"\n");
  // The caller whose value fits: the screen and the one line that says so.
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  run = Check(bbs, {"--show", "1", "box.ans"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console,
            "\x1b[0;37;40mNight Owl" + std::string(3, ' ') + "|\x1b[0m\nbox.ans: aligned for caller 1 (Night Owl)\n");
}

// Only the last page is shown: what an ESC[2J cleared is gone.
TEST(Checks, ShowsTheLastPage) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("first page{ESC}[2Jsecond"), "pages.ans");
  const ProgramRun run = Check(bbs, {"--show", "narrowest", "pages.ans"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "\x1b[0;37;40msecond\x1b[0m\npages.ans: aligned for the narrowest made-up caller\n");
}

// Memory that runs out is a check that cannot be made, never a crash.
TEST(Checks, MemoryThatRunsOutIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be swept";
#endif
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(std::string(8 << 20, 'x'), "big.ans");
  int checked = 0, reported = 0;
  for (rlim_t limit = 8 << 20; limit <= 160 << 20; limit += 8 << 20) {
    SCOPED_TRACE(limit);
    RunOptions options;
    options.Binary = CHECK_BINARY;
    options.StderrToConsole = true;
    options.AddressSpaceLimit = limit;
    const ProgramRun run = bbs.Run({"big.ans", "1"}, options);
    ASSERT_EQ(run.Signal, 0) << run.Console;
    if (run.ExitStatus == 0) {
      ++checked;
      EXPECT_EQ(run.Console, "big.ans: aligned for 1 caller\n");
    } else {
      ++reported;
      EXPECT_EQ(run.ExitStatus, 2);
      EXPECT_EQ(run.Console, "zantobel-check: out of memory: the check needs more than this system gives it\n");
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(reported, 0);
}

}  // namespace
}  // namespace zantobel::test
