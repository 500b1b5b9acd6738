// A real board's files and menus: DOS drive letters in status.dat and on
// the command line, command lines split as DOS splits them, and an afiles
// directory that refuses new files.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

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
      {"a template on drive Z",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "z:\\OTHER.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_Z=dir/art"},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "other User 1"},
      {"a template above the drive's root",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\passwd", "OUT.ANS"},
       {},
       0,
       nullptr,
       nullptr,
       nullptr},
      {"a template above the root by way of a directory",
       "C:\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:\\TG\\..\\..\\TG\\INFO.ANS", "OUT.ANS"},
       {"ZANTOBEL_DRIVE_C=dir/dosc"},
       0,
       nullptr,
       nullptr,
       nullptr},
      {"a data directory above the drive's root",
       "C:\\..\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "INFO.ANS", "OUT.ANS"},
       {},
       3,
       "Runtime error 003 at LoadCallerRecord.\r\n",
       nullptr,
       nullptr},
      {"down and up again stays on the drive",
       "C:\\TG\\.\\..\\TG\\DATA\\",
       "C:\\TG\\AFILES\\",
       {"1", "C:\\TG\\..\\TG\\INFO.ANS", "OUT.ANS"},
       {},
       0,
       "",
       "dosc/TG/AFILES/OUT.ANS",
       "User 1"},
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

TEST(RealBoard, NamesInUpperCaseAreFoundWithoutListingADirectory) {
  // A board from DOS has every name in upper case, the first of a name's
  // spellings in byte order: it is found by that name, so a run costs the
  // same however many files the board's directories hold. (The variable
  // names the drive's root, which is otherwise searched for.)
  const DosDrive drive;
  std::rename(drive.Dir.Path("dosc/TG/status.dat").c_str(), drive.Dir.Path("dosc/TG/STATUS.DAT").c_str());
  drive.Dir.Write("dosc/TG/AFILES/OUT.ANS", "the previous screen");
  const std::string log = drive.Dir.Path("strace.log");
  RunOptions traced;
  traced.Environment = {{"ZANTOBEL_DRIVE_C", drive.Dir.Path("dosc")}};
  traced.UnderStrace = StraceLogging(log, "getdents,getdents64");
  const ProgramRun run = RunProgram(drive.Dir.Path("dosc/TG"), {"1", "INFO.ANS", "OUT.ANS"}, traced);
  EXPECT_EQ(run.ExitStatus, 0) << run.Console;
  EXPECT_EQ(drive.Dir.Read("dosc/TG/AFILES/OUT.ANS"), "User 1");
  const std::string calls = drive.Dir.Read("strace.log");
  EXPECT_EQ(calls.find("getdents"), std::string::npos) << calls;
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
      {"leading blanks", {"   2", "info.ans", "out.ans"}, "User 2"},
      {"doubled blanks in one argument", {"2  info.ans   out.ans"}, "User 2"},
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
      // The new screen's start over the old one's tail: the old bytes are written over, not cut first.
      {"a write that fails part-way", 0666, 4, 101, "Runtime error 101 at ConvertTemplate.\r\n",
       "Userprevious, longer screen"},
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

namespace zantobel::test {
namespace {

// An afiles directory that the unprivileged run may not add files to, with
// a screen it may write: the screen is rewritten in place.
struct InPlaceBoard {
  InPlaceBoard() {
    bbs.WriteTemplate("@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    chmod(bbs.Dir.Path("AFILES/out.ans").c_str(), 0666);
    chmod(bbs.Dir.Path("AFILES").c_str(), 0755);
  }
  ProgramRun Run(const std::vector<std::string>& arguments, RunOptions options) const {
    options.Binary = program;
    options.AsUnprivilegedUser = true;
    return bbs.Run(arguments, options);
  }
  StartedProgram Start(const std::vector<std::string>& arguments, RunOptions options) const {
    options.Binary = program;
    options.AsUnprivilegedUser = true;
    return StartProgram(bbs.Dir.Root, arguments, options);
  }
  // Options that log the run's flock calls to FlockLog, a file the run's own user may write.
  RunOptions TracingFlock() const {
    bbs.Dir.Write("flock.log", "");
    chmod(bbs.Dir.Path("flock.log").c_str(), 0666);
    RunOptions traced;
    traced.UnderStrace = StraceLogging(bbs.Dir.Path("flock.log"), "flock");
    return traced;
  }
  std::string FlockLog() const { return bbs.Dir.Read("flock.log"); }

  BbsDirectory bbs{3};
  std::string program = bbs.CopyOfProgram();
};

const std::string kRefused = FatalBytes("Runtime error 005 at ConvertTemplate.\r\n");

TEST(RealBoard, InPlaceRewriteTouchesNoOtherFile) {
  const struct {
    const char* Name;
    const char* Template;  // the argument
    const char* LinkedTo;  // made a second name of the screen, with its bytes
  } cases[] = {
      {"the template is the screen", "AFILES\\OUT.ANS", nullptr},
      {"the template is a hard link to the screen", "info.ans", "info.ans"},
      {"the screen has another name", "info.ans", "DATA/notes.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const InPlaceBoard board;
    board.bbs.Dir.Write("AFILES/out.ans", "@N, the previous screen");
    if (c.LinkedTo != nullptr) {
      std::remove(board.bbs.Dir.Path(c.LinkedTo).c_str());
      ASSERT_EQ(link(board.bbs.Dir.Path("AFILES/out.ans").c_str(), board.bbs.Dir.Path(c.LinkedTo).c_str()), 0);
    }
    // Refused at once, not after waiting for a lock that a viewer holds.
    const int viewer = open(board.bbs.Dir.Path("AFILES/out.ans").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(viewer, LOCK_SH), 0);
    const ProgramRun run = board.Run({"1", c.Template, "out.ans"}, board.TracingFlock());
    close(viewer);
    EXPECT_EQ(run.ExitStatus, 5);
    EXPECT_EQ(run.Console, kRefused);
    EXPECT_EQ(board.FlockLog().find("flock("), std::string::npos) << board.FlockLog();
    EXPECT_EQ(board.bbs.Screen(), "@N, the previous screen");
    EXPECT_EQ(board.bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
  }
}

TEST(RealBoard, InPlaceRunsBesideEachOtherLeaveOneWholeScreen) {
  const InPlaceBoard board;
  std::string art;
  while (art.size() < (2u << 20)) art += "@N\x1b[5C|\r\n";
  board.bbs.WriteTemplate(art);
  const auto screen_of = [&](int user) {
    std::string screen;
    for (std::size_t line = 0; line < art.size() / 9; ++line)
      screen += "User " + std::to_string(user) + "\x1b[4D\x1b[5C|\r\n";
    return screen;
  };
  // The first run stops before its second block of the screen; the second
  // run comes while the first holds a part-written screen.
  const std::string screen_path = board.bbs.Dir.Path("AFILES/out.ans");
  RunOptions paused;
  paused.UnderStrace = StraceInjecting("write", "delay_enter=1500000:when=2", screen_path);
  const StartedProgram first = board.Start({"1", "info.ans", "out.ans"}, paused);
  const auto screen_size = static_cast<off_t>(screen_of(1).size());
  ASSERT_TRUE(WaitUntil(
      [&] {
        struct stat info {};
        return stat(screen_path.c_str(), &info) == 0 && info.st_size >= 65536 && info.st_size < screen_size;
      },
      std::chrono::seconds(5)));
  const ProgramRun second = board.Run({"2", "info.ans", "out.ans"}, {});
  const ProgramRun first_run = FinishProgram(first);
  EXPECT_EQ(first_run.ExitStatus, 0);
  EXPECT_EQ(second.ExitStatus, 0);
  const std::string screen = board.bbs.Screen();
  EXPECT_TRUE(screen == screen_of(1) || screen == screen_of(2)) << screen.size() << " bytes: " << screen.substr(0, 40);
}

// Without the lock, runs beside each other would leave one caller's screen
// with another's tail: a file system without locks gets no rewrite in place.
TEST(RealBoard, InPlaceRewriteWithoutLocksIsRefused) {
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    SCOPED_TRACE(error);
    const InPlaceBoard board;
    RunOptions unlocked;
    unlocked.UnderStrace = StraceInjecting("flock", std::string("error=") + error);
    const ProgramRun run = board.Run({"1", "info.ans", "out.ans"}, unlocked);
    EXPECT_EQ(run.ExitStatus, 5);
    EXPECT_EQ(run.Console, kRefused);
    EXPECT_EQ(board.bbs.Screen(), "the previous screen");
    EXPECT_EQ(board.bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
  }
}

// A door, a backup or a viewer that holds a lock on the screen: the run
// tries for 10 seconds, then gives up with the screen as it was; a lock
// let go meanwhile is taken.
TEST(RealBoard, InPlaceRewriteWaitsForAHeldLockTenSecondsAtMost) {
  const InPlaceBoard board;
  const std::string screen_path = board.bbs.Dir.Path("AFILES/out.ans");
  int holder = open(screen_path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_SH), 0);
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun refused = board.Run({"1", "info.ans", "out.ans"}, {});
  const auto waited_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // It waited, and gave up at 10 seconds, far from the harness's limit on a run.
  EXPECT_GE(waited_ms, 9000);
  EXPECT_LT(waited_ms, 20000);
  EXPECT_EQ(refused.Signal, 0);
  EXPECT_EQ(refused.ExitStatus, 5);
  EXPECT_EQ(refused.Console, kRefused);
  EXPECT_EQ(board.bbs.Screen(), "the previous screen");

  // Let go once the run has found the lock held.
  const StartedProgram started = board.Start({"1", "info.ans", "out.ans"}, board.TracingFlock());
  const bool found_held =
      WaitUntil([&] { return board.FlockLog().find("EAGAIN") != std::string::npos; }, std::chrono::seconds(20));
  close(holder);
  const ProgramRun run = FinishProgram(started);
  ASSERT_TRUE(found_held) << board.FlockLog();
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, BannerBytes());
  EXPECT_EQ(board.bbs.Screen(), "User 1");
}

// The old bytes are written over and cut only after the last new one: a
// BBS node reading the screen meanwhile never finds it empty.
TEST(RealBoard, InPlaceRewriteNeverShowsAnEmptyScreen) {
  const InPlaceBoard board;
  board.bbs.WriteUsers({NumberedUser(0), NumberedUser(1), NumberedUser(100)});
  std::string art;  // about the size of a sample screen; caller 2's is longer
  while (art.size() < 2400) art += "\x1b[1;33m@N\x1b[10C|\r\n";
  board.bbs.WriteTemplate(art);
  ASSERT_EQ(board.Run({"1", "info.ans", "out.ans"}, {}).ExitStatus, 0);
  const std::string screen_path = board.bbs.Dir.Path("AFILES/out.ans");
  std::atomic<bool> done = false;
  long reads = 0, empty = 0;
  std::thread reader([&] {
    std::vector<char> block(1 << 16);
    while (!done) {
      const int fd = open(screen_path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      if (read(fd, block.data(), block.size()) == 0) ++empty;
      ++reads;
      close(fd);
    }
  });
  for (int run = 0; run < 300; ++run) {
    ASSERT_EQ(board.Run({run % 2 == 0 ? "2" : "1", "info.ans", "out.ans"}, {}).ExitStatus, 0);
  }
  done = true;
  reader.join();
  EXPECT_GT(reads, 0);
  EXPECT_EQ(empty, 0) << "of " << reads << " reads";
}

// Stopped part-way, the run leaves the new screen's start over the old
// one's tail; a screen that fits in the write buffer goes out in one write,
// so a full disk stops it before any byte of the screen changed.
TEST(RealBoard, InPlaceRewriteStoppedPartWayLeavesTheNewStartOverTheOldTail) {
  const std::string old_screen(300000, 'o');
  constexpr std::size_t kBlock = 128 * 1024;  // what one write takes, and one read
  const struct {
    const char* Name;
    std::size_t NewSize;
    const char* Calls;
    const char* Action;
    const char* Path;  // of the file whose calls are stopped
    int Status;
    std::size_t NewBytes;  // of the new screen, over the old one's start
  } cases[] = {
      {"a full disk", 1000, "write", "error=ENOSPC", "AFILES/out.ans", 101, 0},
      {"killed at the second write", 200000, "write", "signal=SIGKILL:when=2", "AFILES/out.ans", -1, kBlock},
      {"killed before the cut", 1000, "ftruncate", "signal=SIGKILL", "AFILES/out.ans", -1, 1000},
      // Read as far as the file reaches: what is gathered of its last block never goes out.
      {"a template cut after one block", 200000, "read", "retval=0:when=2", "info.ans", 100, 0},
      // The second block is a run of art as long as the buffer, which goes out as it is.
      {"a template cut after two blocks", 400000, "read", "retval=0:when=3", "info.ans", 100, 2 * kBlock},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const InPlaceBoard board;
    board.bbs.WriteTemplate(std::string(c.NewSize, 'n'));
    board.bbs.Dir.Write("AFILES/out.ans", old_screen);
    RunOptions stopped;
    stopped.UnderStrace = StraceInjecting(c.Calls, c.Action, board.bbs.Dir.Path(c.Path));
    const ProgramRun run = board.Run({"1", "info.ans", "out.ans"}, stopped);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Signal, c.Status < 0 ? SIGKILL : 0);
    const std::string screen = board.bbs.Screen();
    EXPECT_EQ(screen.size(), old_screen.size());
    EXPECT_EQ(screen.find_first_not_of('n'), c.NewBytes);
    EXPECT_EQ(screen.find_first_not_of('o', c.NewBytes), std::string::npos);
  }
}

TEST(RealBoard, InPlaceRewriteFollowsNoLinkPutInPlaceOfTheScreen) {
  // The screen is swapped for a link to another file while the run is
  // about to open it.
  const InPlaceBoard board;
  board.bbs.Dir.Write("DATA/victim.txt", "another file");
  chmod(board.bbs.Dir.Path("DATA/victim.txt").c_str(), 0666);
  const std::string screen_path = board.bbs.Dir.Path("AFILES/out.ans");
  RunOptions slowed;
  // Named as the program names it: strace runs in the BBS directory.
  slowed.UnderStrace = StraceInjecting("openat,open", "delay_enter=2000000", "AFILES/out.ans");
  const StartedProgram started = board.Start({"1", "info.ans", "out.ans"}, slowed);
  usleep(1000000);
  ASSERT_EQ(std::remove(screen_path.c_str()), 0);
  ASSERT_EQ(symlink(board.bbs.Dir.Path("DATA/victim.txt").c_str(), screen_path.c_str()), 0);
  const ProgramRun run = FinishProgram(started);
  EXPECT_EQ(run.ExitStatus, 5);
  EXPECT_EQ(run.Console, kRefused);
  EXPECT_EQ(board.bbs.Dir.Read("DATA/victim.txt"), "another file");
}

}  // namespace
}  // namespace zantobel::test
