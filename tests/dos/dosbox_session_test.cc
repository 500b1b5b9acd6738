// The harness itself, with DOSBox's own commands and SCRDUMP.COM as the
// programs: exit codes are told exactly, output is captured, and the screen
// dump shows what DOS wrote.
#include "dos/dosbox_session.h"

#include <gtest/gtest.h>

namespace zantobel::test {
namespace {

TEST(DosBoxSession, ExitCodesOutputAndScreen) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  session.Root.MakeDirectory("SUB");
  // SCRDUMP.COM without a file name ends with exit code 1.
  const std::size_t one = session.Add(OtherProgram("SCRDUMP.COM", "", 1));
  const std::size_t not_zero = session.Add(OtherProgram("SCRDUMP.COM", "", 0));
  const std::size_t not_two = session.Add(OtherProgram("SCRDUMP.COM", "", 2));
  DosRun in_sub = OtherProgram("SCRDUMP.COM", "X.SCR", 0);
  in_sub.Directory = "\\SUB";
  const std::size_t zero = session.Add(in_sub);
  // CLS and ECHO keep the exit code of the run before them.
  const std::size_t cleared = session.Add(OtherProgram("CLS", "", 0));
  DosRun to_screen = OtherProgram("ECHO", "hello", 0);
  to_screen.RedirectOutput = false;
  const std::size_t echoed = session.Add(to_screen);
  const std::size_t captured = session.Add(OtherProgram("ECHO", "captured", 0));
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());

  EXPECT_TRUE(results[one].ExitCodeMatches) << results[one].ExitCodeFound;
  EXPECT_EQ(results[not_zero].ExitCodeFound, "above 0");
  EXPECT_EQ(results[not_two].ExitCodeFound, "below 2");
  EXPECT_TRUE(results[zero].ExitCodeMatches) << results[zero].ExitCodeFound;
  EXPECT_TRUE(FindInAnyCase(session.Root.Root, "SUB/X.SCR").has_value());
  EXPECT_TRUE(results[cleared].ExitCodeMatches);

  TextScreen expected;
  std::string error;
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J", kDosBoxNormalAttribute, expected, error)) << error;
  EXPECT_EQ(results[cleared].ScreenError, "");
  EXPECT_EQ(results[cleared].Screen, expected) << DescribeScreen(results[cleared].Screen, kDosBoxNormalAttribute);
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2Jhello\r\n", kDosBoxNormalAttribute, expected, error)) << error;
  EXPECT_EQ(results[echoed].Screen, expected) << DescribeScreen(results[echoed].Screen, kDosBoxNormalAttribute);
  EXPECT_EQ(results[captured].Output, "captured\r\n");
  EXPECT_EQ(results[captured].Screen, expected) << "redirected output reached the screen";
}

}  // namespace
}  // namespace zantobel::test
