// The BBS's files on this host: lookup in any case, read-only access,
// atomic replacement of the screen, and the fatal I/O error reports.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

std::string FatalBytes(const char* line) { return BannerBytes() + line; }

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

const std::string kNoStatusFile =
    BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}");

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

TEST(Files, ScreenPermissionsComeOnlyFromARegularFile) {
  const struct {
    const char* name;
    bool link_to_set_user_id_file;
    mode_t previous_mode;
    unsigned previous_owner;
    mode_t mode;
    unsigned owner;
  } cases[] = {
      {"a link to a set-user-ID file is replaced by a new screen", true, 04755, 0, 0644, 0},
      {"a regular file lends its mode, less set-ID and sticky bits", false, 07755, 0, 0755, 0},
      {"a regular file lends its owner and group", false, 0640, kUnprivilegedId, 0640, kUnprivilegedId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.WriteTemplate("new");
    const std::string previous = c.link_to_set_user_id_file ? bbs.dir.Path("program") : bbs.dir.Path("AFILES/out.ans");
    bbs.dir.Write(c.link_to_set_user_id_file ? "program" : "AFILES/out.ans", "old");
    ASSERT_EQ(chown(previous.c_str(), c.previous_owner, c.previous_owner), 0);
    ASSERT_EQ(chmod(previous.c_str(), c.previous_mode), 0);
    if (c.link_to_set_user_id_file) {
      ASSERT_EQ(symlink(previous.c_str(), bbs.dir.Path("AFILES/out.ans").c_str()), 0);
    }
    RunOptions options;
    options.umask = 022;
    EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).exit_status, 0);
    const struct stat screen = StatOf(bbs.dir.Path("AFILES/out.ans"));
    EXPECT_TRUE(S_ISREG(screen.st_mode));
    EXPECT_EQ(screen.st_mode & 07777, c.mode);
    EXPECT_EQ(screen.st_uid, c.owner);
    EXPECT_EQ(screen.st_gid, c.owner);
    EXPECT_EQ(bbs.Screen(), "new");
    if (c.link_to_set_user_id_file) {
      EXPECT_EQ(bbs.dir.Read("program"), "old");
      EXPECT_EQ(ModeOf(previous), c.previous_mode);
    }
  }
}

TEST(Files, OnlyRegularFilesAreRead) {
  const struct {
    const char* name;
    const char* fifo;     // made a FIFO, which would block an open for reading
    const char* link_to;  // info.ans is made a link to this
    int status;
    std::string console;
  } cases[] = {
      {"a FIFO template", "info.ans", nullptr, 0, UsageStopBytes("Invalid input file.")},
      {"a template linked to /dev/zero", nullptr, "/dev/zero", 0, UsageStopBytes("Invalid input file.")},
      {"a FIFO status.dat", "status.dat", nullptr, 0, kNoStatusFile},
      {"a FIFO user.lst", "DATA/USER.LST", nullptr, 5, FatalBytes("Runtime error 005 at LoadCallerRecord.\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.WriteTemplate("x");
    if (c.fifo != nullptr) {
      std::remove(bbs.dir.Path(c.fifo).c_str());
      ASSERT_EQ(mkfifo(bbs.dir.Path(c.fifo).c_str(), 0644), 0);
    }
    if (c.link_to != nullptr) {
      std::remove(bbs.dir.Path("info.ans").c_str());
      ASSERT_EQ(symlink(c.link_to, bbs.dir.Path("info.ans").c_str()), 0);
    }
    RunOptions options;
    options.file_size_limit = 1 << 20;  // should /dev/zero ever be read, it must not fill the disk
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.console, c.console);
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Files, NamesInDirectoriesThatCannotBeListed) {
  // Searchable but not readable: the names are tried as written, in upper and in lower case.
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  chmod(bbs.dir.path.c_str(), 0711);
  chmod(bbs.dir.Path("DATA").c_str(), 0711);
  chmod(bbs.dir.Path("AFILES").c_str(), 0777);
  bbs.dir.Write("status.dat", StatusFileBytes("data\\", "AFILES\\"));                // DATA\USER.LST in upper case
  const ProgramRun run = bbs.Run({"1", "INFO.ANS", "out.ans"}, bbs.Unprivileged());  // info.ans in lower case
  EXPECT_EQ(run.console, BannerBytes());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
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
  EXPECT_EQ(run.console, kNoStatusFile);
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
      {"a link to nowhere", "DANGLING\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
  };
  ASSERT_EQ(symlink("nowhere", bbs.dir.Path("DANGLING").c_str()), 0);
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
      {"afiles a link to nowhere", "DANGLING\\", 3},
  };
  ASSERT_EQ(symlink("nowhere", bbs.dir.Path("DANGLING").c_str()), 0);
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
