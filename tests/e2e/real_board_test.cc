// A real board's files and menus: DOS drive letters in status.dat and on
// the command line, command lines split as DOS splits them, and an afiles
// directory that refuses new files.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// A drive C as a DOS emulator mounts it: dosc/TG is the BBS directory, and
// status.dat names C:\TG\DATA\ and C:\TG\AFILES\ as every board does.
struct DosDrive {
  DosDrive() {
    for (const char* name : {"dosc", "dosc/TG", "dosc/TG/DATA", "dosc/TG/AFILES", "art"}) Dir.MakeDirectory(name);
    WriteStatus("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\");
    Dir.Write("dosc/TG/DATA/USER.LST", UserFileBytes({NumberedUser(0), NumberedUser(1)}));
    Dir.Write("dosc/TG/INFO.ANS", "@N");
    Dir.Write("art/OTHER.ANS", "other @N");
  }
  void WriteStatus(std::string_view data_path, std::string_view afiles_path) const {
    Dir.Write("dosc/TG/status.dat", StatusFileBytes(data_path, afiles_path));
  }
  ProgramRun Run(const std::vector<std::string>& arguments, const Environment& environment = {}) const {
    RunOptions options;
    options.Environment = environment;
    return RunProgram(Dir.Path("dosc/TG"), arguments, options);
  }

  TempDir Dir;
};

TEST(RealBoard, DriveLettersInStatusDatAndOnTheCommandLine) {
  const struct {
    const char* Name;
    const char* DataPath;
    const char* AfilesPath;
    std::vector<std::string> Arguments;
    std::vector<const char*> Environment;  // NAME=value, a value under "dir/" lies in the test's directory
    int Status;
    const char* ConsoleAfterBanner;
    const char* ScreenPath;  // where the screen must be, relative to the test's directory
    const char* Screen;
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
    SCOPED_TRACE(c.Name);
    const DosDrive drive;
    drive.WriteStatus(c.DataPath, c.AfilesPath);
    Environment environment;
    for (std::string setting : c.Environment) {
      const std::size_t equals = setting.find('=');
      std::string value = setting.substr(equals + 1);
      if (value.rfind("dir/", 0) == 0) value = drive.Dir.Path(value.substr(4));
      environment.emplace_back(setting.substr(0, equals), value);
    }
    const ProgramRun run = drive.Run(c.Arguments, environment);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console,
              c.ConsoleAfterBanner ? BannerBytes() + c.ConsoleAfterBanner : UsageStopBytes("Invalid input file."));
    if (c.ScreenPath != nullptr) {
      EXPECT_EQ(drive.Dir.Read(c.ScreenPath), c.Screen);
    } else {
      EXPECT_TRUE(drive.Dir.List("dosc/TG/AFILES").empty());
    }
  }
}

TEST(RealBoard, NearerDriveRootWins) {
  // Both dosc/TG/DATA and dosc/TG/TG/DATA fit C:\TG\DATA\; the second is
  // below the BBS directory itself, so nearer.
  const DosDrive drive;
  drive.Dir.MakeDirectory("dosc/TG/TG");
  drive.Dir.MakeDirectory("dosc/TG/TG/DATA");
  drive.Dir.Write("dosc/TG/TG/DATA/user.lst", UserFileBytes({NumberedUser(0), NumberedUser(7), NumberedUser(8)}));
  const ProgramRun run = drive.Run({"2", "INFO.ANS", "OUT.ANS"});
  EXPECT_EQ(run.ExitStatus, 0) << run.Console;
  // The afiles directory is found the same way: dosc/TG/TG has none, so it is dosc/TG/AFILES.
  EXPECT_EQ(drive.Dir.Read("dosc/TG/AFILES/OUT.ANS"), "User 8");
}

TEST(RealBoard, CommandLineIsSplitAsDosSplitsIt) {
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* Screen;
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
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    const ProgramRun run = bbs.Run(c.Arguments);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, BannerBytes());
    EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
    EXPECT_EQ(bbs.Screen(), c.Screen);
  }
}

TEST(RealBoard, AfilesThatRefusesNewFilesHasItsScreenRewrittenInPlace) {
  const struct {
    const char* Name;
    mode_t ScreenMode;
    std::optional<rlim_t> FileSizeLimit;
    int Status;
    const char* ConsoleAfterBanner;
    const char* Screen;
  } cases[] = {
      {"a screen we may write", 0666, std::nullopt, 0, "", "User 1"},
      {"a read-only screen stays", 0644, std::nullopt, 5, "Runtime error 005 at ConvertTemplate.\r\n",
       "the previous, longer screen"},
      {"a write that fails part-way", 0666, 4, 101, "Runtime error 101 at ConvertTemplate.\r\n", "User"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous, longer screen");
    chmod(bbs.Dir.Path("AFILES/out.ans").c_str(), c.ScreenMode);
    chmod(bbs.Dir.Path("AFILES").c_str(), 0755);  // the unprivileged run may not add a file
    RunOptions options = bbs.Unprivileged();
    options.FileSizeLimit = c.FileSizeLimit;
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, BannerBytes() + c.ConsoleAfterBanner);
    EXPECT_EQ(bbs.Screen(), c.Screen);
    EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
  }
}

}  // namespace
}  // namespace zantobel::test
