// ZANTOBEL.COM as it starts and as it spends its segment: on memory and
// registers that earlier programs left dirty (DOSBox starts every program
// on clean ones, real DOS does not), with exactly as much memory as it
// needs and one paragraph less, and its peak use of the segment.
// LAUNCH.COM (tools/dos/launch.s) sets the first two up.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "dos/dosbox_session.h"
#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

DosRun Launched(const std::string& how, const std::string& tail, int expected_exit_code) {
  DosRun run = OtherProgram("LAUNCH.COM", how + " C:\\ZANTOBEL.COM " + tail, expected_exit_code);
  run.Directory = "\\BBS";
  return run;
}

// Real DOS leaves in memory what the programs before left there, and in the
// top halves of the 32-bit registers: the program clears what it relies
// on. Each run on dirty memory and registers is the same run on clean ones.
TEST(DosStart, DirtyMemoryAndRegistersChangeNothing) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), GoldenCaller()});
  session.Root.Write("BBS/INFO.ANS", "@N's screen\x1b[5C|@R@3@5@I@(");
  const struct {
    const char* Tail;
    int ExitCode;
  } cases[] = {
      {"1 INFO.ANS OUT.ANS -ap", 0},       // the whole run
      {"7 INFO.ANS OUT.ANS", 0},           // the usage screen and its stop
      {"1 INFO.ANS NOWHERE\\OUT.ANS", 3},  // a fatal error
  };
  for (const auto& c : cases) {
    session.Add(Program("\\BBS", c.Tail, c.ExitCode));
    const std::string tail = std::regex_replace(c.Tail, std::regex("OUT"), "DIRTY");
    session.Add(Launched("D", tail, c.ExitCode));
  }
  const std::vector<DosRunResult> results = session.Run(60);
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < results.size(); i += 2) {
    SCOPED_TRACE(session.Runs[i].Tail);
    const DosRunResult &clean = results[i], &dirty = results[i + 1];
    EXPECT_TRUE(clean.ExitCodeMatches) << clean.ExitCodeFound;
    EXPECT_TRUE(dirty.ExitCodeMatches) << dirty.ExitCodeFound;
    EXPECT_EQ(dirty.Output, clean.Output);
    EXPECT_EQ(dirty.ScreenError, "");
    EXPECT_EQ(dirty.Screen, clean.Screen);
  }
  EXPECT_NE(FileOrNone(session, "BBS/AFILES/OUT.ANS"), "(none)");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/DIRTY.ANS"), FileOrNone(session, "BBS/AFILES/OUT.ANS"));
}

// The program needs its whole 64 KB segment, 1000h paragraphs with the
// PSP: one paragraph less is runtime error 203 before anything is done.
TEST(DosStart, MemoryBlockOfOneParagraphLessThan64KBIs203) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Root.Write("BBS/AFILES/SHORT.ANS", "the previous screen");
  session.Add(Launched("P FFF", "1 INFO.ANS SHORT.ANS -p", 203));
  session.Add(Launched("P 1000", "1 INFO.ANS WHOLE.ANS -p", 0));
  const std::vector<DosRunResult> results = session.Run(60);
  ASSERT_EQ(results.size(), session.Runs.size());
  EXPECT_TRUE(results[0].ExitCodeMatches) << results[0].ExitCodeFound;
  EXPECT_EQ(results[0].Output, "Runtime error 203 at Startup.\r\n");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/SHORT.ANS"), "the previous screen");
  EXPECT_TRUE(results[1].ExitCodeMatches) << results[1].ExitCodeFound;
  EXPECT_EQ(results[1].Output, "");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/WHOLE.ANS"), "User 1\r\n@9\r\n");
}

// MEASURE.COM's figures for a run: "name: number" lines.
std::optional<long> Figure(const std::string& output, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(name + ": ([0-9]+)\r\n"))) return std::nullopt;
  return std::stol(match[1]);
}

// MEASURE.COM is ZANTOBEL.COM with a heap that records its peak and a stack
// painted at start. On the sample board, for the caller with the longest
// texts, with both switches, and with the longest command tail DOS passes
// (the words are split into the heap), the segment's peak stays under
// 56 KB, and the heap gives back what is freed on its top.
TEST(DosStart, SegmentPeakStaysUnder56KB) {
  SKIP_WITHOUT_DOS_PROGRAM();
  if (!std::filesystem::exists(MEASURE_COM)) GTEST_SKIP() << "the build makes no MEASURE.COM";
  DosBoxSession session;
  std::filesystem::copy(SAMPLE_BBS_DIR, session.Root.Path("BBS"), std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(MEASURE_COM, session.Root.Path("MEASURE.COM"));
  std::string longest_tail = "3 INFO.ANS LONG.ANS -ap";
  while (longest_tail.size() + 2 <= 126) longest_tail += " x";
  for (const std::string& tail : {std::string("3 INFO.ANS INFO3.ANS -ap"), longest_tail}) {
    DosRun run = OtherProgram("MEASURE.COM", tail, 0);
    run.Directory = "\\BBS";
    session.Add(run);
  }
  const std::vector<DosRunResult> results = session.Run(60);
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(session.Runs[i].Tail);
    EXPECT_TRUE(results[i].ExitCodeMatches) << results[i].ExitCodeFound;
    const std::optional<long> segment = Figure(results[i].Output, "segment peak bytes");
    const std::optional<long> heap_peak = Figure(results[i].Output, "heap peak bytes");
    const std::optional<long> heap_at_end = Figure(results[i].Output, "heap bytes at the end");
    ASSERT_TRUE(segment && heap_peak && heap_at_end) << results[i].Output;
    EXPECT_LT(*segment, 56 * 1024) << results[i].Output;
    // A block freed on the heap's top gives its room back (the 56 KB alone
    // would not tell: a heap that never gives any back peaks a few hundred
    // bytes higher). At the end of a run the last blocks are freed so.
    EXPECT_LT(*heap_at_end, *heap_peak) << results[i].Output;
  }
  EXPECT_NE(FileOrNone(session, "BBS/AFILES/LONG.ANS"), "(none)");
}

}  // namespace
}  // namespace zantobel::test
