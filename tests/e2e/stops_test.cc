// The program's orderly stops: the console bytes and exit status 0.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

TEST(Stops, NoArgumentsShowsUsageAndInvalidUserNumberZero) {
  BbsDirectory bbs;
  const ProgramRun run = bbs.Run({});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, UsageStopBytes("Invalid user number #0"));
}

TEST(Stops, UserNumbersThatAreNotNumbers) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  for (const char* number : {"abc", "0", "12x", "-", "", "2147483648", "65536", "$", "+"}) {
    SCOPED_TRACE(number);
    const ProgramRun run = bbs.Run({number, "info.ans", "out.ans"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console, UsageStopBytes("Invalid user number #0"));
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Stops, FileNameChecksInOrder) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  bbs.dir.MakeDirectory("art");
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{"1"}, "No input filename given"},
      {{"1", ""}, "No input filename given"},
      {{"1", "missing.ans"}, "Invalid input file."},
      {{"1", "missing.ans", "out.ans"}, "Invalid input file."},
      {{"1", "art"}, "Invalid input file."},  // a directory is not a readable file
      {{"1", "info.ans"}, "No output filename given"},
      {{"1", "info.ans", ""}, "No output filename given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ProgramRun run = bbs.Run(c.arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console, UsageStopBytes(c.message));
  }
}

TEST(Stops, UserNumberOutsideTheUserFile) {
  BbsDirectory bbs(3);
  bbs.WriteTemplate("x");
  for (const char* number : {"3", "-5", "4", "$FFFF", "32767"}) {
    SCOPED_TRACE(number);
    const ProgramRun run = bbs.Run({number, "info.ans", "out.ans"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console, UsageStopBytes("Invalid user number"));
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Stops, PartialRecordAtTheEndDoesNotCount) {
  BbsDirectory bbs(3);
  Bytes users = ReadFileBytes(bbs.dir.Path("DATA/USER.LST"));
  users.resize(users.size() + 100, 0xAA);
  bbs.dir.Write("DATA/USER.LST", users);
  bbs.WriteTemplate("@N");
  EXPECT_EQ(bbs.Run({"2", "info.ans", "out.ans"}).exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "User 2");
  EXPECT_EQ(bbs.Run({"3", "info.ans", "out.ans"}).console, UsageStopBytes("Invalid user number"));
}

TEST(Stops, EmptyUserFileRefusesEveryone) {
  BbsDirectory bbs(0);
  bbs.WriteTemplate("x");
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}).console, UsageStopBytes("Invalid user number"));
}

TEST(Stops, MissingStatusFile) {
  const std::string message =
      BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}");
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  std::remove(bbs.dir.Path("status.dat").c_str());
  ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, message);

  bbs.dir.MakeDirectory("status.dat");  // a directory is not a status file
  run = bbs.Convert();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, message);
  EXPECT_FALSE(bbs.HasScreen());
}

TEST(Stops, ValidRunShowsOnlyTheBanner) {
  BbsDirectory bbs;
  bbs.WriteTemplate("Hello");
  const ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, BannerBytes());
  EXPECT_EQ(bbs.Screen(), "Hello");
}

}  // namespace
}  // namespace zantobel::testing
