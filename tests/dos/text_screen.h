// The PC's 80x25 text screen as the tests of the DOS program see it: each
// cell's character and attribute, and the cursor. The DOS side is what
// SCRDUMP.COM reads from video memory; the Linux side is the Linux build's
// console output laid out on the same grid by LayOutConsole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zantobel::test {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
// The attribute DOSBox's screen has where the program starts: light grey on black.
inline constexpr std::uint8_t kDosBoxNormalAttribute = 0x07;

struct TextScreen {
  // Character, attribute, row by row, as in video memory at B800:0000.
  std::array<std::uint8_t, 2 * kScreenColumns * kScreenRows> Cells{};
  int CursorColumn = 0;
  int CursorRow = 0;

  static std::size_t At(int row, int column) { return 2 * static_cast<std::size_t>(row * kScreenColumns + column); }
  std::uint8_t Character(int row, int column) const { return Cells[At(row, column)]; }
  std::uint8_t Attribute(int row, int column) const { return Cells[At(row, column) + 1]; }
  bool operator==(const TextScreen&) const = default;
};

// What SCRDUMP.COM wrote: 4000 bytes of cells, then the cursor's column and
// row, the video mode and the active page. False, with the reason, when the
// file is not that or the screen is not page 0 of mode 3 (80x25 colour text).
bool ReadScreenDump(std::string_view bytes, TextScreen& screen, std::string& error);

// Lays out what the Linux build's console writes on the PC text screen, as
// a terminal shows it: the console writes ESC[H ESC[2J (clear, home), SGR
// codes 0 (the normal colour), 5 and 25 (blink on, off), 30-37 and 90-97
// (the 16 foregrounds), CR, LF and UTF-8 text, which is mapped back to
// CP437. A character written in column 80 leaves the cursor there until the
// next character, which goes to the next line first (a CR or LF cancels
// that). A line feed on the last row scrolls the screen up. The screen
// starts filled with 0xFF characters on attribute 0, which no run writes,
// so text the program leaves from before it cleared the screen shows.
// False, with the reason, for any byte sequence the console does not emit.
bool LayOutConsole(std::string_view console, std::uint8_t normal_attribute, TextScreen& screen, std::string& error);

// The screen as readable rows: each row's characters (CP437 as UTF-8,
// trailing blanks dropped) and, below it, every attribute run that is not
// the normal attribute; then the cursor.
std::string DescribeScreen(const TextScreen& screen, std::uint8_t normal_attribute);

}  // namespace zantobel::test
