// A real board's files and menus: DOS drive letters in status.dat and on
// the command line, command lines split as DOS splits them, and an afiles
// directory that refuses new files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A drive C as a DOS emulator mounts it: dosc/TG is the BBS directory, and
// status.dat names C:\TG\DATA\ and C:\TG\AFILES\ as every board does.
struct DosDrive {
  DosDrive() {
    for (const char* name : {"dosc", "dosc/TG", "dosc/TG/DATA", "dosc/TG/AFILES", "art"}) dir.MakeDirectory(name);
    WriteStatus("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\");
    dir.Write("dosc/TG/DATA/USER.LST", UserFileBytes({NumberedUser(0), NumberedUser(1)}));
    dir.Write("dosc/TG/INFO.ANS", "@N");
    dir.Write("art/OTHER.ANS", "other @N");
  }
  void WriteStatus(std::string_view data_path, std::string_view afiles_path) const {
    dir.Write("dosc/TG/status.dat", StatusFileBytes(data_path, afiles_path));
  }
  ProgramRun Run(const std::vector<std::string>& arguments, const Environment& environment = {}) const {
    RunOptions options;
    options.environment = environment;
    return RunProgram(dir.Path("dosc/TG"), arguments, options);
  }

  TempDir dir;
};

TEST(RealBoard, DriveLettersInStatusDatAndOnTheCommandLine) {
  const struct {
    const char* name;
    const char* data_path;
    const char* afiles_path;
    std::vector<std::string> arguments;
    std::vector<const char*> environment;  // NAME=value, a value under "dir/" lies in the test's directory
    int status;
    const char* console_after_banner;
    const char* screen_path;  // where the screen must be, relative to the test's directory
    const char* screen;
  } cases[] = {
      {"found without setup",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"found through the variable",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_C=dir/dosc"},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"an empty variable is no setup",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_C="},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"a variable naming no directory",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_C=/nowhere"},
       3,
       "Runtime error 003 at LoadCallerRecord.\r\n",
       nullptr,
       nullptr},
      {"a variable naming a file",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_C=dir/dosc/TG/INFO.ANS"},
       3,
       "Runtime error 003 at LoadCallerRecord.\r\n",
       nullptr,
       nullptr},
      {"a lower-case letter and names in any case",
       "c:\\tg\\data\\",
       "c:\\Tg\\Afiles\\",
       {"1", "info.ans", "OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"a template on a drive",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:\\TG\\INFO.ANS", "OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"a template on another drive",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "d:/other.ans", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_D=dir/art"},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "other User 1"},
      {"C:NAME is C:\\NAME",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:INFO.ANS", "OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"an output name on a drive",
       "C:\\TG\\DATA\\",
       "",
       {"1", "INFO.ANS", "C:\\TG\\AFILES\\OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
      {"an afiles directory on no drive",
       "C:\\TG\\DATA\\",
       "Q:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_Q=/nowhere"},
       3,
       "Runtime error 003 at ConvertTemplate.\r\n",
       nullptr,
       nullptr},
      {"a template on no drive",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:\\NOWHERE\\INFO.ANS", "OUT.ANS"},
       {},
       0,
       nullptr,
       nullptr,
       nullptr},
      {"a name without a drive keeps its meaning",
       "\\nowhere\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {},
       3,
       "Runtime error 003 at LoadCallerRecord.\r\n",
       nullptr,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DosDrive drive;
    drive.WriteStatus(c.data_path, c.afiles_path);
    Environment environment;
    for (std::string setting : c.environment) {
      const std::size_t equals = setting.find('=');
      std::string value = setting.substr(equals + 1);
      if (value.rfind("dir/", 0) == 0) value = drive.dir.Path(value.substr(4));
      environment.emplace_back(setting.substr(0, equals), value);
    }
    const ProgramRun run = drive.Run(c.arguments, environment);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.console,
              c.console_after_banner ? BannerBytes() + c.console_after_banner : UsageStopBytes("Invalid input file."));
    if (c.screen_path != nullptr) {
      EXPECT_EQ(drive.dir.Read(c.screen_path), c.screen);
    } else {
      EXPECT_TRUE(drive.dir.List("dosc/TG/AFILES").empty());
    }
  }
}

TEST(RealBoard, NearerDriveRootWins) {
  // Both dosc/TG/DATA and dosc/TG/TG/DATA fit C:\TG\DATA\; the second is
  // below the BBS directory itself, so nearer.
  const DosDrive drive;
  drive.dir.MakeDirectory("dosc/TG/TG");
  drive.dir.MakeDirectory("dosc/TG/TG/DATA");
  drive.dir.Write("dosc/TG/TG/DATA/user.lst", UserFileBytes({NumberedUser(0), NumberedUser(7), NumberedUser(8)}));
  const ProgramRun run = drive.Run({"2", "INFO.ANS", "OUT.ANS"});
  EXPECT_EQ(run.exit_status, 0) << run.console;
  // The afiles directory is found the same way: dosc/TG/TG has none, so it is dosc/TG/AFILES.
  EXPECT_EQ(drive.dir.Read("dosc/TG/AFILES/OUT.ANS"), "User 8");
}

TEST(RealBoard, CommandLineIsSplitAsDosSplitsIt) {
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* screen;
  } cases[] = {
      {"a menu line's CR after the output name", {"1", "info.ans", "out.ans\r"}, "User 1"},
      {"a CR LF after the switches", {"1", "info.ans", "out.ans", "-a\r\n"}, "@!User 1"},
      {"a TAB after the user number", {"1\t", "info.ans", "out.ans"}, "User 1"},
      {"a trailing blank", {"2 ", "info.ans", "out.ans"}, "User 2"},
      {"two words in one argument", {"1 info.ans", "out.ans"}, "User 1"},
      {"an empty argument is skipped", {"", "2", "", "info.ans", "out.ans"}, "User 2"},
      {"control characters separate", {"2\x01info.ans\x1fout.ans"}, "User 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    const ProgramRun run = bbs.Run(c.arguments);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console, BannerBytes());
    EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
    EXPECT_EQ(bbs.Screen(), c.screen);
  }
}

TEST(RealBoard, AfilesThatRefusesNewFilesHasItsScreenRewrittenInPlace) {
  const struct {
    const char* name;
    mode_t screen_mode;
    std::optional<rlim_t> file_size_limit;
    int status;
    const char* console_after_banner;
    const char* screen;
  } cases[] = {
      {"a screen we may write", 0666, std::nullopt, 0, "", "User 1"},
      {"a read-only screen stays", 0644, std::nullopt, 5, "Runtime error 005 at ConvertTemplate.\r\n",
       "the previous, longer screen"},
      {"a write that fails part-way", 0666, 4, 101, "Runtime error 101 at ConvertTemplate.\r\n", "User"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.dir.Write("AFILES/out.ans", "the previous, longer screen");
    chmod(bbs.dir.Path("AFILES/out.ans").c_str(), c.screen_mode);
    chmod(bbs.dir.Path("AFILES").c_str(), 0755);  // the unprivileged run may not add a file
    RunOptions options = bbs.Unprivileged();
    options.file_size_limit = c.file_size_limit;
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_EQ(run.console, BannerBytes() + c.console_after_banner);
    EXPECT_EQ(bbs.Screen(), c.screen);
    EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
  }
}

}  // namespace
}  // namespace zantobel::testing
