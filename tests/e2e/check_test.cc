// zantobel-check through the real program: golden reports (a template
// beside the report it gives, in tests/e2e/checks), the checks that cannot
// be made, and the caller's screen it shows.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

UserRecord Caller(const std::string& name, const std::string& postcode) {
  UserRecord caller;
  PutShortString(caller.Bytes, 0, name);        // @N
  PutShortString(caller.Bytes, 37, "R. Name");  // @R
  PutShortString(caller.Bytes, 136, postcode);  // @Z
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
// every caller and the widest and narrowest values; the report must be
// NAME.report, and the exit status 1 when it has lines, else 0. With
// ZANTOBEL_UPDATE_GOLDEN set, a report that differs is written back instead, for review.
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
    const ProgramRun run = Check(bbs, {name + ".ans"});
    const std::string expected = ReadText(base.string() + ".report");
    EXPECT_EQ(run.Console, expected);
    EXPECT_EQ(run.ExitStatus, expected.empty() ? 0 : 1);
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
  EXPECT_EQ(run.Console, "");
  run = Check(bbs, {"box.ans", "3"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console, "box.ans:1:1: @N is 36 wide for caller 3 (The Most Extraordinarily Long Handle), room 12\n");
  run = Check(bbs, {"box.ans", "narrowest"});
  EXPECT_EQ(run.ExitStatus, 0);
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
      {"no template", {}, "usage: zantobel-check [--show USER] TEMPLATE [USER ...]\n"},
      {"--show without a user", {"--show"}, "usage: zantobel-check [--show USER] TEMPLATE [USER ...]\n"},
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
            "c:info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N is 9 wide and "
            "nothing moves the cursor back before the \"|\"\n");
}

TEST(Checks, ShowsTheCallersScreenWithItsProblemsMarked) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("{ESC}[1;33m@N|{CRLF}"), "info.ans");
  const ProgramRun run = Check(bbs, {"--show", "1", "info.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 1);
  // Bold yellow on black; the misplaced "|" in reverse video.
  const std::string screen = "\x1b[0;1;33;40mNight Owl\x1b[0;1;7;33;40m|\x1b[0m\n";
  EXPECT_EQ(run.Console, screen +
                             "info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N is 9 wide "
                             "and nothing moves the cursor back before the \"|\"\n");
}

}  // namespace
}  // namespace zantobel::test
