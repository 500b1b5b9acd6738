// A crash in the middle of a run: DOSBox killed while the program replaces
// a screen. The old screen is whole, or the new one is whole, under its own
// name or under the temporary name, which the next run replaces.
//
// DOSBox writes a file to the host's disk in blocks as DOS writes it and
// the rest at its close, and its commit writes nothing: a kill here is a
// crash after which what DOS had handed to the disk is there, not a power
// cut with a disk cache. The kill comes while the temporary file grows; the
// close, the delete and the rename follow each other too fast to be caught
// from outside, and the states between them are the DOS platform double's
// to test.
#include <sys/stat.h>

#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "dos/dosbox_session.h"
#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

struct KillPoint {
  const char* Name;
  double Written;  // the share of the new screen the temporary file holds on the host
};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.Name; }

class Crash : public testing::TestWithParam<KillPoint> {};

long HostSize(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

TEST_P(Crash, LeavesAWholeScreen) {
  SKIP_WITHOUT_DOS_PROGRAM();
  const KillPoint point = GetParam();
  DosBoxSession session;
  // At full speed the screen is written in about a tenth of a second, a
  // window a busy machine can let the watcher miss; at this speed it
  // takes over a second.
  session.Cycles = 50000;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  std::string art;
  for (int line = 0; art.size() < 1500000; ++line)
    art += "\xBA @N line " + std::to_string(line) + "\x1b[" + std::to_string(line % 30) + "C\xBA\r\n";
  session.Root.Write("BBS/BIG.ANS", art);
  std::string old_screen;
  while (old_screen.size() < 20000) old_screen += "the previous screen\r\n";
  session.Root.Write("BBS/AFILES/OUT.ANS", old_screen);
  TempDir linux_root;
  std::filesystem::copy(session.Root.Path("BBS"), linux_root.Root, std::filesystem::copy_options::recursive);
  ASSERT_EQ(RunProgram(linux_root.Root, {"1", "BIG.ANS", "OUT.ANS"}).ExitStatus, 0);
  const std::string new_screen = linux_root.Read("AFILES/OUT.ANS");

  // DOS creates the names in upper case on the host.
  const std::string temporary = session.Root.Path("BBS/AFILES/OUT.$$$");
  session.KillWhen = [&] {
    return HostSize(temporary) >= static_cast<long>(point.Written * static_cast<double>(new_screen.size()));
  };
  const DosRun run = Program("\\BBS", "1 BIG.ANS OUT.ANS");
  session.Add(run);
  session.Run();
  EXPECT_TRUE(session.Killed) << "the run ended before it was caught";

  const std::optional<std::string> left_screen = ReadInAnyCase(session.Root.Root, "BBS/AFILES/OUT.ANS");
  const std::optional<std::string> left_temporary = ReadInAnyCase(session.Root.Root, "BBS/AFILES/OUT.$$$");
  const bool old_whole = left_screen == old_screen;
  const bool new_whole = left_screen == new_screen && !left_temporary;
  const bool new_whole_as_temporary = !left_screen && left_temporary == new_screen;
  EXPECT_TRUE(old_whole || new_whole || new_whole_as_temporary)
      << "the screen: " << (left_screen ? std::to_string(left_screen->size()) + " bytes" : "none")
      << "; the temporary file: " << (left_temporary ? std::to_string(left_temporary->size()) + " bytes" : "none");

  // The next run, in a new session on what the crash left.
  DosBoxSession next;
  std::filesystem::copy(session.Root.Path("BBS"), next.Root.Path("BBS"), std::filesystem::copy_options::recursive);
  next.Add(run);
  const std::vector<DosRunResult> results = next.Run();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ExitCodeMatches) << results[0].ExitCodeFound;
  EXPECT_TRUE(ReadInAnyCase(next.Root.Root, "BBS/AFILES/OUT.ANS") == new_screen);
  EXPECT_FALSE(ReadInAnyCase(next.Root.Root, "BBS/AFILES/OUT.$$$").has_value());
}

INSTANTIATE_TEST_SUITE_P(KilledWhen, Crash,
                         testing::Values(KillPoint{"TheTemporaryIsMade", 0.0}, KillPoint{"AQuarterIsWritten", 0.25},
                                         KillPoint{"MoreThanHalfIsWritten", 0.6}),
                         [](const testing::TestParamInfo<KillPoint>& point) { return std::string(point.param.Name); });

}  // namespace
}  // namespace zantobel::test
