// Faults a BBS meets unattended: runs killed at any moment, runs beside
// each other, memory that runs out, huge templates.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

// A screen of about 48 MiB: long enough to be killed at any moment of it.
std::string LongArt() {
  std::string art;
  while (art.size() < (48u << 20)) art += "\x1b[0;1;34m\xdb\xdb\xb2\xb1\xb0 @N\x1b[5C|\r\n";
  return art;
}

TEST(Faults, RunsKilledAtAnyMomentLeaveNothingAfterTheNextRun) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    RunOptions options;
    options.WithoutUnnamedFiles = without_unnamed_files;
    bbs.WriteTemplate("@N");
    ASSERT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).ExitStatus, 0);
    const std::string previous = bbs.Screen();
    bbs.WriteTemplate(LongArt());

    // Killed at the rename: the new screen is whole under its temporary name.
    RunOptions at_rename = options;
    at_rename.UnderStrace = StraceInjecting(kRenameCalls, "signal=SIGKILL");
    EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, at_rename).Signal, SIGKILL);  // strace dies as its program did
    EXPECT_EQ(Leftovers(bbs).size(), 1u);
    EXPECT_EQ(bbs.Screen(), previous);

    // Killed at moments spread over the run.
    for (int delay_ms : {0, 1, 3, 7, 15, 30, 60, 120, 250}) {
      SCOPED_TRACE(delay_ms);
      const StartedProgram started = StartProgram(bbs.Dir.Root, {"1", "info.ans", "out.ans"}, options);
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      kill(started.Pid, SIGKILL);
      FinishProgram(started);
      const std::string screen = bbs.Screen();
      EXPECT_TRUE(screen == previous || screen.size() > (48u << 20)) << screen.size();
    }

    bbs.WriteTemplate("@N again");
    ASSERT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).ExitStatus, 0);
    EXPECT_EQ(bbs.Screen(), "User 1 again");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

TEST(Faults, RunsBesideALongRunNeverDisturbIt) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    RunOptions options;
    options.WithoutUnnamedFiles = without_unnamed_files;
    bbs.WriteTemplate("@N long");
    // The long run holds its finished, named temporary for two seconds before the rename.
    RunOptions slow = options;
    slow.UnderStrace = StraceInjecting(kRenameCalls, "delay_enter=2000000");
    const StartedProgram long_run = StartProgram(bbs.Dir.Root, {"1", "info.ans", "out.ans"}, slow);
    WaitUntil([&] { return !Leftovers(bbs).empty(); }, std::chrono::seconds(2));
    ASSERT_EQ(Leftovers(bbs).size(), 1u);
    bbs.Dir.Write("brief.ans", "@N brief");
    for (int run = 0; run < 8; ++run) {
      EXPECT_EQ(bbs.Run({"2", "brief.ans", "out.ans"}, options).ExitStatus, 0);
      EXPECT_EQ(bbs.Screen(), "User 2 brief");
    }
    EXPECT_EQ(FinishProgram(long_run).ExitStatus, 0);
    EXPECT_EQ(bbs.Screen(), "User 1 long");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

// The lines of an strace log.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The quoted text after the first '(' of a traced call, and the number after its " = ".
std::string FirstPath(const std::string& line) {
  const std::size_t open = line.find('"');
  return open == std::string::npos ? "" : line.substr(open + 1, line.find('"', open + 1) - open - 1);
}
long Result(const std::string& line) {
  const std::size_t equals = line.rfind(" = ");
  return equals == std::string::npos ? -1 : std::strtol(line.c_str() + equals + 3, nullptr, 10);
}

TEST(Faults, NewScreenIsOnTheDiskBeforeItsRename) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    const std::string log = bbs.Dir.Path("strace.log");
    RunOptions traced;
    traced.WithoutUnnamedFiles = without_unnamed_files;
    traced.UnderStrace = StraceLogging(log, "open,openat,fsync,fdatasync,rename,renameat,renameat2");
    ASSERT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, traced).ExitStatus, 0);
    EXPECT_EQ(bbs.Screen(), "User 1");
    // Whatever way the screen's file was opened in AFILES, its descriptor
    // is synced before a rename gives it the screen's name.
    std::map<long, std::string> opened;
    std::set<long> synced;
    bool renamed = false;
    for (const std::string& line : Lines(bbs.Dir.Read("strace.log"))) {
      const std::size_t call = line.find_first_not_of("0123456789 ");
      if (call == std::string::npos) continue;
      const std::string rest = line.substr(call);
      if (rest.starts_with("open")) opened[Result(rest)] = FirstPath(rest);
      if (rest.starts_with("fdatasync(") || rest.starts_with("fsync(")) {
        synced.insert(std::strtol(rest.c_str() + rest.find('(') + 1, nullptr, 10));
      }
      if (rest.starts_with("rename") && rest.find("\"AFILES/out.ans\"") != std::string::npos) {
        renamed = true;
        EXPECT_TRUE(std::any_of(synced.begin(), synced.end(), [&](long fd) {
          return opened[fd].starts_with("AFILES/");
        })) << bbs.Dir.Read("strace.log");
      }
    }
    EXPECT_TRUE(renamed) << bbs.Dir.Read("strace.log");
    // The file system without unnamed files is one: no open asks for one
    // there, and one does where they are.
    EXPECT_EQ(bbs.Dir.Read("strace.log").find("O_TMPFILE") == std::string::npos, without_unnamed_files)
        << bbs.Dir.Read("strace.log");
  }
}

TEST(Faults, FailedRenameLeavesNoTemporary) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    bbs.WriteTemplate("new");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, Injecting(kRenameCalls, "EIO", without_unnamed_files));
    EXPECT_EQ(run.ExitStatus, 162);
    EXPECT_EQ(run.Console, BannerBytes() + "Runtime error 162 at ConvertTemplate.\r\n");
    EXPECT_EQ(bbs.Screen(), "the previous screen");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

TEST(Faults, MemoryThatRunsOutIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be swept";
#endif
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  bbs.Dir.Write("AFILES/out.ans", "the previous screen");
  int succeeded = 0, reported = 0;
  // From 1 MiB: below about half of that the kernel cannot even start the
  // program (its exec is killed before the loader runs).
  for (rlim_t limit = 1024 * 1024; limit <= 4 * 1024 * 1024; limit += 16 * 1024) {
    SCOPED_TRACE(limit);
    RunOptions options;
    options.AddressSpaceLimit = limit;
    options.StderrToConsole = true;
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    ASSERT_EQ(run.Signal, 0) << run.Console;
    if (run.ExitStatus == 0) {
      ++succeeded;
      EXPECT_EQ(bbs.Screen(), "User 1");
      bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    } else if (run.ExitStatus == 203) {
      ++reported;
      EXPECT_TRUE(run.Console.ends_with(".\r\n") && run.Console.find("Runtime error 203 at ") != std::string::npos)
          << run.Console;
      EXPECT_EQ(bbs.Screen(), "the previous screen");
    } else {
      EXPECT_EQ(run.ExitStatus, 127) << run.Console;  // the dynamic loader's own message
      EXPECT_TRUE(run.Console.find("error while loading shared libraries") != std::string::npos ||
                  run.Console.find("cannot allocate") != std::string::npos)
          << run.Console;
    }
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(reported, 0);
}

void ManyNodesWriteOneScreen(bool without_unnamed_files) {
  constexpr int kNodes = 32;
  RunOptions options;
  options.WithoutUnnamedFiles = without_unnamed_files;
  BbsDirectory bbs(kNodes + 1);
  // A screen large enough that the runs overlap, and different for every caller.
  std::string art;
  for (int line = 0; line < 100000; ++line) art += "\x1b[1;33m@N\x1b[20C|\r\n";
  bbs.WriteTemplate(art);
  bbs.Dir.Write("AFILES/out.ans", "the previous screen");

  std::vector<StartedProgram> runs;
  for (int node = 1; node <= kNodes; ++node) {
    runs.push_back(StartProgram(bbs.Dir.Root, {std::to_string(node), "info.ans", "out.ans"}, options));
  }
  for (const StartedProgram& started : runs) {
    const ProgramRun run = FinishProgram(started);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, BannerBytes());
  }

  const std::string screen = bbs.Screen();
  const std::string first_line = screen.substr(0, screen.find('\r'));
  int node = 0;
  ASSERT_EQ(std::sscanf(first_line.c_str(), "\x1b[1;33mUser %d", &node), 1) << first_line;
  std::string expected;
  const std::string name = "User " + std::to_string(node);
  const std::string back = "\x1b[" + std::to_string(name.size() - 2) + "D";
  for (int line = 0; line < 100000; ++line) expected += "\x1b[1;33m" + name + back + "\x1b[20C|\r\n";
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Faults, ManyNodesWritingOneScreen) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    ManyNodesWriteOneScreen(without_unnamed_files);
  }
}

TEST(Faults, HugeTemplateKeepsMemoryFlat) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N\x1b[5C|\r\n");
  const ProgramRun small = bbs.Convert();
  ASSERT_EQ(small.ExitStatus, 0);

  // 200 MiB of art with a code in every line.
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += "\x1b[0;1;34m\xdb\xdb\xb2\xb1\xb0 @N\x1b[5C|\r\n";
  chunk.resize(1 << 20);
  {
    std::FILE* file = std::fopen(bbs.Dir.Path("info.ans").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  const ProgramRun huge = bbs.Convert();
  ASSERT_EQ(huge.ExitStatus, 0);
  struct stat info;
  ASSERT_EQ(stat(bbs.Dir.Path("AFILES/out.ans").c_str(), &info), 0);
  EXPECT_GT(info.st_size, 200 << 20);
  // Holding the template would add 200 MiB; the margin allows for the kernel
  // backing a long run's buffers with huge pages (2 MiB each).
  EXPECT_LT(huge.MaxResidentKib - small.MaxResidentKib, 8192)
      << small.MaxResidentKib << " KiB for a line, " << huge.MaxResidentKib << " KiB for 200 MiB";
}

TEST(Faults, HandlesAndMemoryThatRunOutInALookupAreReportedAsSuch) {
  // Each name but one is spelled as it stands: the one that is not (nor in
  // upper case, which is tried before a directory is listed) makes its
  // directory be listed, and the listing finds the system out of handles or
  // memory. So does the template's own open.
  const struct {
    const char* Name;
    const char* Template;  // as the command line names it (it is info.ans)
    const char* StatusName;
    const char* Path;  // where the failure is injected, as the program names it
    const char* Error;
    const char* Line;
  } cases[] = {
      {"the template's directory", "INFO.ANS", "Status.Dat", ".", "EMFILE",
       "Runtime error 004 at ParseCommandLine.\r\n"},
      {"the template's directory, system-wide", "INFO.ANS", "Status.Dat", ".", "ENFILE",
       "Runtime error 004 at ParseCommandLine.\r\n"},
      {"the template's directory, memory", "INFO.ANS", "Status.Dat", ".", "ENOMEM",
       "Runtime error 203 at ParseCommandLine.\r\n"},
      {"the template itself", "info.ans", "Status.Dat", "info.ans", "EMFILE",
       "Runtime error 004 at ParseCommandLine.\r\n"},
      {"status.dat's directory", "info.ans", "STATUS.dat", ".", "EMFILE", "Runtime error 004 at ReadStatusFile.\r\n"},
      {"user.lst's directory", "info.ans", "Status.Dat", "DATA", "EMFILE",
       "Runtime error 004 at LoadCallerRecord.\r\n"},
      {"user.lst's directory, memory", "info.ans", "Status.Dat", "DATA", "ENOMEM",
       "Runtime error 203 at LoadCallerRecord.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    std::rename(bbs.Dir.Path("status.dat").c_str(), bbs.Dir.Path(c.StatusName).c_str());
    std::rename(bbs.Dir.Path("DATA/USER.LST").c_str(), bbs.Dir.Path("DATA/User.Lst").c_str());
    RunOptions failing;
    failing.UnderStrace = StraceInjecting("open,openat", std::string("error=") + c.Error, c.Path);
    const ProgramRun run = bbs.Run({"1", c.Template, "out.ans"}, failing);
    EXPECT_EQ(run.Console, FatalBytes(c.Line));
    EXPECT_EQ(run.ExitStatus, std::atoi(c.Line + 14));
    EXPECT_EQ(bbs.Screen(), "the previous screen");
  }
}

TEST(Faults, TemplateReadInterruptedOrClosedWithAnError) {
  const struct {
    const char* Name;
    const char* Path;  // as the program names it
    const char* Injection;
    int Status;
    const char* ConsoleAfterBanner;
    const char* Screen;
  } cases[] = {
      {"a read of the template interrupted by a signal", "info.ans", "read:error=EINTR:when=1", 0, "", "User 1"},
      {"a read of status.dat interrupted by a signal", "status.dat", "pread64:error=EINTR:when=1", 0, "", "User 1"},
      {"a read of user.lst interrupted by a signal", "DATA/USER.LST", "pread64:error=EINTR:when=1", 0, "", "User 1"},
      // The first close is that of the test whether the template opens.
      {"the template's close fails", "info.ans", "close:error=EIO:when=2", 162,
       "Runtime error 162 at ConvertTemplate.\r\n", "the previous screen"},
      {"status.dat's close fails", "status.dat", "close:error=EIO:when=2", 162,
       "Runtime error 162 at ReadStatusFile.\r\n", "the previous screen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate(std::string(200000, ' ') + "@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    const std::string injection = c.Injection;
    const std::size_t colon = injection.find(':');
    RunOptions injected;
    injected.UnderStrace = StraceInjecting(injection.substr(0, colon), injection.substr(colon + 1), c.Path);
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, injected);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, BannerBytes() + c.ConsoleAfterBanner);
    const std::string screen = bbs.Screen();
    EXPECT_EQ(c.Status == 0 ? screen.substr(200000) : screen, c.Screen);
  }
}

// A SysOp saves a shorter template while a caller's screen is made from
// it: the run reads no further than the size the template had when opened,
// and a template that ends before that is a read error. Nothing of either
// template is published.
TEST(Faults, TemplateCutWhileItIsReadPublishesNothing) {
  std::string art;
  while (art.size() < 1500000) art += "\x1b[0;1;34m\xdb\xdb\xb2\xb1\xb0 @N\x1b[5C|\r\n";
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    bbs.WriteTemplate(art);
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    // The second read of the template waits two seconds; it is cut meanwhile.
    const std::string log = bbs.Dir.Path("read.log");
    RunOptions paused;
    paused.WithoutUnnamedFiles = without_unnamed_files;
    paused.UnderStrace = StraceInjecting("read", "delay_enter=2000000:when=2", "info.ans", log);
    const StartedProgram started = StartProgram(bbs.Dir.Root, {"1", "info.ans", "out.ans"}, paused);
    const bool second_read = WaitUntil(
        [&] {
          const std::string calls = bbs.Dir.Exists("read.log") ? bbs.Dir.Read("read.log") : "";
          return calls.find("read(", calls.find("read(") + 1) != std::string::npos;
        },
        std::chrono::seconds(20));
    ASSERT_EQ(truncate(bbs.Dir.Path("info.ans").c_str(), 100000), 0);
    const ProgramRun run = FinishProgram(started);
    ASSERT_TRUE(second_read) << bbs.Dir.Read("read.log");
    EXPECT_EQ(run.ExitStatus, 100);
    EXPECT_EQ(run.Console, FatalBytes("Runtime error 100 at ConvertTemplate.\r\n"));
    EXPECT_EQ(bbs.Screen(), "the previous screen");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

TEST(Faults, UserFileOneByteShortOfARecord) {
  BbsDirectory bbs(3);
  Bytes users = ReadFileBytes(bbs.Dir.Path("DATA/USER.LST"));
  users.pop_back();
  bbs.Dir.Write("DATA/USER.LST", users);
  bbs.WriteTemplate("@N");
  EXPECT_EQ(bbs.Run({"2", "info.ans", "out.ans"}).Console, UsageStopBytes("Invalid user number"));
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}).ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
}

}  // namespace
}  // namespace zantobel::test
