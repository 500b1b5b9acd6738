// The BBS's files on this host: lookup in any case, read-only access,
// atomic replacement of the screen, and the fatal I/O error reports.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

std::string FatalBytes(const char* line) { return BannerBytes() + line; }

mode_t ModeOf(const std::string& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(Files, NamesAreFoundInAnyCase) {
  TempDir dir;
  dir.Write("STATUS.DAT", StatusFileBytes("Bbs\\Data\\", "BBS\\AFILES\\"));
  dir.MakeDirectory("bbs");
  dir.MakeDirectory("bbs/data");
  dir.MakeDirectory("bbs/afiles");
  dir.Write("bbs/data/USER.LST", UserFileBytes({NumberedUser(0), NumberedUser(1)}));
  dir.Write("bbs/info.ans", "@N");
  dir.Write("bbs/afiles/Screen.Ans", "old");

  const ProgramRun run = RunProgram(dir.path, {"1", "BBS\\INFO.ANS", "SCREEN.ANS"});
  EXPECT_EQ(run.exit_status, 0) << run.console;
  // The existing screen, matched in another case, is the one replaced and keeps its name.
  EXPECT_EQ(dir.List("bbs/afiles"), std::vector<std::string>{"Screen.Ans"});
  EXPECT_EQ(dir.Read("bbs/afiles/Screen.Ans"), "User 1");

  // A new screen gets the name as given.
  EXPECT_EQ(RunProgram(dir.path, {"1", "bbs/info.ans", "New.ANS"}).exit_status, 0);
  EXPECT_EQ(dir.Read("bbs/afiles/New.ANS"), "User 1");
}

TEST(Files, ReplacedScreenKeepsItsModeAndNewOneFollowsTheUmask) {
  BbsDirectory bbs;
  bbs.WriteTemplate("new");
  bbs.dir.Write("AFILES/out.ans", "old");
  chmod(bbs.dir.Path("AFILES/out.ans").c_str(), 0640);
  EXPECT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "new");
  EXPECT_EQ(ModeOf(bbs.dir.Path("AFILES/out.ans")), 0640u);

  for (mode_t mask : {022u, 0u, 077u}) {
    std::remove(bbs.dir.Path("AFILES/out.ans").c_str());
    RunOptions options;
    options.umask = mask;
    EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).exit_status, 0);
    EXPECT_EQ(ModeOf(bbs.dir.Path("AFILES/out.ans")), 0666u & ~mask) << mask;
  }
  EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Files, ReadOnlyBbsFilesAreEnough) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  bbs.dir.Write("AFILES/out.ans", "old");
  for (const char* name : {"status.dat", "DATA/USER.LST", "info.ans"}) chmod(bbs.dir.Path(name).c_str(), 0444);
  chmod(bbs.dir.Path("AFILES").c_str(), 0777);
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.exit_status, 0) << run.console;
  EXPECT_EQ(run.console, BannerBytes());
  EXPECT_EQ(bbs.Screen(), "User 1");
}

TEST(Files, StatusFileFailures) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  Bytes status = StatusFileBytes("DATA\\", "AFILES\\");
  status.pop_back();
  bbs.dir.Write("status.dat", status);
  ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.exit_status, 100);
  EXPECT_EQ(run.console, FatalBytes("Runtime error 100 at ReadStatusFile.\r\n"));

  bbs.dir.Write("status.dat", "");
  run = bbs.Convert();
  EXPECT_EQ(run.exit_status, 100);

  // Unreadable: it does not open for reading, so it is not found.
  bbs.dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  chmod(bbs.dir.Path("status.dat").c_str(), 0);
  run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console,
            BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}"));
  EXPECT_FALSE(bbs.HasScreen());
}

TEST(Files, UserFileFailures) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  const struct {
    const char* name;
    const char* data_path;
    int status;
    const char* line;
  } cases[] = {
      {"missing", "NOUSERS\\", 2, "Runtime error 002 at LoadCallerRecord.\r\n"},
      {"directory missing", "NOWHERE\\DATA\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
      {"a file on the way", "info.ans\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
      {"a directory", "DIRUSERS\\", 5, "Runtime error 005 at LoadCallerRecord.\r\n"},
  };
  bbs.dir.MakeDirectory("NOUSERS");
  bbs.dir.MakeDirectory("DIRUSERS");
  bbs.dir.MakeDirectory("DIRUSERS/user.lst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.dir.Write("status.dat", StatusFileBytes(c.data_path, "AFILES\\"));
    const ProgramRun run = bbs.Convert();
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.console, FatalBytes(c.line));
    EXPECT_FALSE(bbs.HasScreen());
  }

  bbs.dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  chmod(bbs.dir.Path("DATA/USER.LST").c_str(), 0);
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.console, FatalBytes("Runtime error 005 at LoadCallerRecord.\r\n"));
}

TEST(Files, ScreenThatCannotBeCreated) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  bbs.dir.Write("AFILE", "a file, not a directory");
  bbs.dir.MakeDirectory("AFILES/out.ans");
  const struct {
    const char* name;
    const char* afiles_path;
    int status;
  } cases[] = {
      {"afiles missing", "NOAFILES\\", 3},
      {"afiles not a directory", "AFILE\\", 3},
      {"screen name is a directory", "AFILES\\", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.dir.Write("status.dat", StatusFileBytes("DATA\\", c.afiles_path));
    const ProgramRun run = bbs.Convert();
    EXPECT_EQ(run.exit_status, c.status);
    char line[64];
    std::snprintf(line, sizeof line, "Runtime error %03d at ConvertTemplate.\r\n", c.status);
    EXPECT_EQ(run.console, FatalBytes(line));
  }
  EXPECT_TRUE(bbs.dir.List("AFILES/out.ans").empty());
}

TEST(Files, AfilesNotWritable) {
  BbsDirectory bbs;
  bbs.WriteTemplate("new");
  bbs.dir.Write("AFILES/out.ans", "old");
  chmod(bbs.dir.Path("AFILES").c_str(), 0755);
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.console, FatalBytes("Runtime error 005 at ConvertTemplate.\r\n"));
  EXPECT_EQ(bbs.Screen(), "old");
  EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Files, WriteThatFailsPartWayLeavesThePreviousScreen) {
  BbsDirectory bbs;
  const std::string art(3 * 1024 * 1024, 'x');
  bbs.WriteTemplate(art);
  bbs.dir.Write("AFILES/out.ans", "the previous screen");
  RunOptions options;
  options.file_size_limit = 1024 * 1024;
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_status, 101);
  EXPECT_EQ(run.console, FatalBytes("Runtime error 101 at ConvertTemplate.\r\n"));
  EXPECT_EQ(bbs.Screen(), "the previous screen");
  EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

}  // namespace
}  // namespace zantobel::testing
