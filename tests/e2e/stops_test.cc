// The program's orderly stops: the console bytes and exit status 0.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

// With no arguments the number counts as 0 and the message quotes it; a number that is merely
// outside the user file gets the message without "#".
TEST(Stops, NoArgumentsShowsUsageAndInvalidUserNumberZero) {
  BbsDirectory bbs;
  const ProgramRun run = bbs.Run({});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, UsageStopBytes("Invalid user number #0"));
}

TEST(Stops, UserNumberThatIsNotANumber) {
  // Which texts are numbers is the command line's unit test; here the stop's screen.
  BbsDirectory bbs;
  // A readable template is in place, so the number is the only reason left to stop.
  bbs.WriteTemplate("x");
  // 65536 is one more than 16 bits can hold, and is reported as 0 just like plain text.
  for (const char* number : {"abc", "65536"}) {
    SCOPED_TRACE(number);
    const ProgramRun run = bbs.Run({number, "info.ans", "out.ans"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, UsageStopBytes("Invalid user number #0"));
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Stops, FileNameChecksInOrder) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  // Used by the "art" row below.
  bbs.Dir.MakeDirectory("art");
  struct Case {
    std::vector<std::string> Arguments;
    const char* Message;
  };
  // The rows fix the order: input name given, input readable, output name given. "missing.ans"
  // without an output name therefore reports the input file, not the missing name. An empty
  // argument counts as one not given.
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
    SCOPED_TRACE(c.Message);
    const ProgramRun run = bbs.Run(c.Arguments);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, UsageStopBytes(c.Message));
  }
}

TEST(Stops, UserNumberOutsideTheUserFile) {
  // Three records are users 0 to 2, so 3 is the first number refused. $FFFF is outside the file
  // whether its 16 bits are read as 65535 or as -1.
  BbsDirectory bbs(3);
  bbs.WriteTemplate("x");
  for (const char* number : {"3", "-5", "4", "$FFFF", "32767"}) {
    SCOPED_TRACE(number);
    const ProgramRun run = bbs.Run({number, "info.ans", "out.ans"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, UsageStopBytes("Invalid user number"));
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Stops, PartialRecordAtTheEndDoesNotCount) {
  BbsDirectory bbs(3);
  Bytes users = ReadFileBytes(bbs.Dir.Path("DATA/USER.LST"));
  // 100 bytes are less than one record, which holds a word at offset 418 alone. The record count
  // has to round down, or user 3 would exist and be made of 0xAA bytes.
  users.resize(users.size() + 100, 0xAA);
  bbs.Dir.Write("DATA/USER.LST", users);
  bbs.WriteTemplate("@N");
  // The last whole record must still work: the odd tail does not spoil the file.
  EXPECT_EQ(bbs.Run({"2", "info.ans", "out.ans"}).ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "User 2");
  EXPECT_EQ(bbs.Run({"3", "info.ans", "out.ans"}).Console, UsageStopBytes("Invalid user number"));
}

// With no records at all, even user 1 is out of range.
TEST(Stops, EmptyUserFileRefusesEveryone) {
  BbsDirectory bbs(0);
  bbs.WriteTemplate("x");
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}).Console, UsageStopBytes("Invalid user number"));
}

TEST(Stops, MissingStatusFile) {
  // The banner is already on the console when the status file is looked for, so the message
  // follows it, without the usage text of the other stops.
  const std::string message =
      BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}");
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  // The file has to go before the directory of the same name is made below, as MakeDirectory
  // aborts when the name is taken.
  std::remove(bbs.Dir.Path("status.dat").c_str());
  ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, message);

  bbs.Dir.MakeDirectory("status.dat");  // a directory is not a status file
  run = bbs.Convert();
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, message);
  // Checked once at the end, this covers both runs, as neither may leave a screen.
  EXPECT_FALSE(bbs.HasScreen());
}

TEST(Stops, ValidRunShowsOnlyTheBanner) {
  BbsDirectory bbs;
  bbs.WriteTemplate("Hello");
  const ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, BannerBytes());
  EXPECT_EQ(bbs.Screen(), "Hello");
}

}  // namespace
}  // namespace zantobel::test
