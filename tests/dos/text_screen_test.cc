// The Linux console laid out on the PC text screen, and SCRDUMP.COM's file read back.
#include "dos/text_screen.h"

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

std::string Row(const TextScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) text += static_cast<char>(screen.Character(row, column));
  return text;
}

TEST(ConsoleLayout, ClearsThenWritesInColours) {
  TextScreen screen;
  std::string error;
  // Light red (ANSI 91, PC 12) blinking, then cyan (ANSI 36, PC 3), then the normal colour.
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J\x1b[91;5mAB\x1b[36;25mC\r\n\x1b[0mD", 0x07, screen, error)) << error;
  EXPECT_EQ(Row(screen, 0), "ABC" + std::string(77, ' '));
  EXPECT_EQ(screen.Attribute(0, 0), 0x8C);
  EXPECT_EQ(screen.Attribute(0, 1), 0x8C);
  EXPECT_EQ(screen.Attribute(0, 2), 0x03);
  EXPECT_EQ(screen.Attribute(0, 3), 0x07);  // cleared in the normal colour
  EXPECT_EQ(screen.Character(1, 0), 'D');
  EXPECT_EQ(screen.Attribute(1, 0), 0x07);
  EXPECT_EQ(screen.CursorRow, 1);
  EXPECT_EQ(screen.CursorColumn, 1);
}

TEST(ConsoleLayout, ForegroundKeepsTheBackground) {
  TextScreen screen;
  std::string error;
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J\x1b[34;25mx\x1b[0my", 0x1F, screen, error)) << error;
  EXPECT_EQ(screen.Attribute(0, 0), 0x11);  // blue on the normal colour's blue background
  EXPECT_EQ(screen.Attribute(0, 1), 0x1F);
}

TEST(ConsoleLayout, CharactersAreCp437AndWrapAfterColumn80) {
  TextScreen screen;
  std::string error;
  // 80 characters leave the cursor at the end of the line until the 81st arrives.
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J" + std::string(79, '-') + "∙", 0x07, screen, error)) << error;
  EXPECT_EQ(screen.Character(0, 79), 0xF9);
  EXPECT_EQ(screen.CursorRow, 0);
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J" + std::string(80, '-') + "·", 0x07, screen, error)) << error;
  EXPECT_EQ(screen.Character(1, 0), 0xFA);
  EXPECT_EQ(screen.CursorRow, 1);
  EXPECT_EQ(screen.CursorColumn, 1);
  // A line end at column 80 is one line end, not two.
  ASSERT_TRUE(LayOutConsole("\x1b[H\x1b[2J" + std::string(80, '-') + "\r\nx", 0x07, screen, error)) << error;
  EXPECT_EQ(screen.Character(1, 0), 'x');
}

TEST(ConsoleLayout, LineFeedOnTheLastRowScrolls) {
  TextScreen screen;
  std::string error;
  std::string console = "\x1b[H\x1b[2J";
  for (int line = 1; line <= 26; ++line) console += "line " + std::to_string(line) + "\r\n";
  ASSERT_TRUE(LayOutConsole(console, 0x07, screen, error)) << error;
  EXPECT_EQ(Row(screen, 0).substr(0, 7), "line 3 ");
  EXPECT_EQ(Row(screen, 23).substr(0, 8), "line 26 ");
  EXPECT_EQ(Row(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.CursorRow, 24);
}

TEST(ConsoleLayout, WithoutAClearTheOldScreenShows) {
  TextScreen screen;
  std::string error;
  ASSERT_TRUE(LayOutConsole("x", 0x07, screen, error)) << error;
  EXPECT_EQ(screen.Character(0, 1), 0xFF);
  EXPECT_EQ(screen.Attribute(0, 1), 0x00);
}

TEST(ConsoleLayout, RefusesWhatTheConsoleDoesNotWrite) {
  for (const char* console : {"\x1b[5C", "\x1b[1;33m", "\x1b[40m", "\x1b(B", "a\tb", "\x1b[", "\xC3"}) {
    SCOPED_TRACE(console);
    TextScreen screen;
    std::string error;
    EXPECT_FALSE(LayOutConsole(console, 0x07, screen, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ConsoleLayout, TheUsageScreenFitsAndItsLongLineWraps) {
  TextScreen screen;
  std::string error;
  ASSERT_TRUE(LayOutConsole(UsageStopBytes("Invalid user number #0"), 0x07, screen, error)) << error;
  // Banner 3 lines, usage 18, the message on line 22; the wrapped name starts line 12.
  EXPECT_EQ(Row(screen, 11).substr(0, 28), "       ZANTOBEL will create.");
  EXPECT_EQ(Row(screen, 21).substr(0, 23), "Invalid user number #0 ");
  EXPECT_EQ(screen.Attribute(21, 0), 0x8C);
  EXPECT_EQ(screen.CursorRow, 22);
  EXPECT_EQ(screen.CursorColumn, 0);
}

TEST(ScreenDump, ReadsCellsCursorModeAndPage) {
  std::string dump(4000, ' ');
  dump[0] = 'A';
  dump[1] = 0x1E;
  dump += std::string("\x05\x02\x03\x00", 4);
  TextScreen screen;
  std::string error;
  ASSERT_TRUE(ReadScreenDump(dump, screen, error)) << error;
  EXPECT_EQ(screen.Character(0, 0), 'A');
  EXPECT_EQ(screen.Attribute(0, 0), 0x1E);
  EXPECT_EQ(screen.CursorColumn, 5);
  EXPECT_EQ(screen.CursorRow, 2);

  dump[4002] = 7;  // a monochrome mode is not the screen the tests expect
  EXPECT_FALSE(ReadScreenDump(dump, screen, error));
  EXPECT_FALSE(ReadScreenDump(dump.substr(0, 4003), screen, error));
}

}  // namespace
}  // namespace zantobel::test
