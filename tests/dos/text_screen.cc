/*
 * Builds text screens from two sources so that they can be compared cell by cell: the raw dump of
 * a PC's text screen, and console output laid out as the PC would show it. The layout walks the
 * output once, passing escape sequences, carriage returns, line feeds and UTF-8 text to a small
 * state machine that writes into the caller's screen. Input outside the accepted subset stops the
 * work with a message in error, and the screen then keeps what was placed so far. A third function
 * turns a screen into text for failure messages.
 */
#include "dos/text_screen.h"

#include <cstdio>
#include <optional>

#include "base/cp437.h"

namespace zantobel::test {
namespace {

constexpr std::size_t kCellBytes = 2 * kScreenColumns * kScreenRows;

// The PC colour of each SGR foreground code: ANSI's blue (34) is the PC's 1.
std::optional<int> PcForeground(int sgr) {
  // Indexed by the last digit of the SGR code. 33 gives 6, and its bright form 93 gives 8 + 6 =
  // 14.
  static const int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (sgr >= 30 && sgr <= 37) return kPcOfAnsi[sgr - 30];
  if (sgr >= 90 && sgr <= 97) return 8 + kPcOfAnsi[sgr - 90];
  return std::nullopt;
}

// The state of one layout. Screen is a reference, so LayOutConsole and these methods move the same
// cursor. Normal stays fixed, while Attribute follows the SGR codes.
struct Layout {
  TextScreen& Screen;
  std::uint8_t Normal;
  std::uint8_t Attribute;
  bool WrapPending = false;

  void Fill(int row, std::uint8_t character, std::uint8_t attribute) {
    for (int column = 0; column < kScreenColumns; ++column) {
      Screen.Cells[TextScreen::At(row, column)] = character;
      Screen.Cells[TextScreen::At(row, column) + 1] = attribute;
    }
  }
  void LineFeed() {
    if (Screen.CursorRow + 1 < kScreenRows) {
      ++Screen.CursorRow;
      return;
    }
    // Each cell is copied from the row below in ascending order, so a row is read before it is
    // overwritten. The row that opens at the bottom takes Normal, whatever colour is current.
    for (std::size_t i = 0; i + 2 * kScreenColumns < kCellBytes; ++i)
      Screen.Cells[i] = Screen.Cells[i + 2 * kScreenColumns];
    Fill(kScreenRows - 1, ' ', Normal);
  }
  void Put(std::uint8_t character) {
    // A character in the last column leaves the cursor there, and the wrap waits for the next
    // character. A full row followed by CR LF therefore moves down one row, not two.
    if (WrapPending) {
      Screen.CursorColumn = 0;
      LineFeed();
      WrapPending = false;
    }
    const std::size_t at = TextScreen::At(Screen.CursorRow, Screen.CursorColumn);
    Screen.Cells[at] = character;
    Screen.Cells[at + 1] = Attribute;
    if (Screen.CursorColumn + 1 < kScreenColumns) {
      ++Screen.CursorColumn;
    } else {
      WrapPending = true;
    }
  }
  // The parameters of a CSI sequence at console[i] (just past "ESC["), and i past its final byte.
  bool Sequence(std::string_view console, std::size_t& i, std::string& error) {
    std::string parameters;
    while (i < console.size() && (console[i] == ';' || (console[i] >= '0' && console[i] <= '9')))
      parameters += console[i++];
    if (i >= console.size()) {
      error = "an escape sequence cut off at the end";
      return false;
    }
    const char final_byte = console[i++];
    if (final_byte == 'H' && parameters.empty()) {
      Screen.CursorColumn = Screen.CursorRow = 0;
      WrapPending = false;
      return true;
    }
    if (final_byte == 'J' && parameters == "2") {
      // Clearing uses the current attribute, unlike scrolling, and leaves the cursor where it is.
      for (int row = 0; row < kScreenRows; ++row) Fill(row, ' ', Attribute);
      return true;
    }
    if (final_byte != 'm') {
      error = "the sequence ESC[" + parameters + final_byte + ", which the console does not write";
      return false;
    }
    // The test is <= so that empty parameters still give one pass with an empty code, which resets
    // as 0 does. With Normal 07, "0;5;31" goes 07, 87, 84.
    for (std::size_t start = 0; start <= parameters.size();) {
      std::size_t end = parameters.find(';', start);
      if (end == std::string::npos) end = parameters.size();
      const std::string code = parameters.substr(start, end - start);
      start = end + 1;
      if (code == "0" || code.empty()) {
        Attribute = Normal;
      } else if (code == "5") {
        Attribute |= 0x80;
      } else if (code == "25") {
        Attribute &= 0x7F;
      } else if (const std::optional<int> foreground = PcForeground(std::stoi(code))) {
        // Only the low four bits change, so background and blink survive a new foreground.
        Attribute = static_cast<std::uint8_t>((Attribute & 0xF0) | *foreground);
      } else {
        error = "the SGR code " + code + ", which the console does not write";
        return false;
      }
    }
    return true;
  }
};

// The UTF-8 character at text[i], and i past it; nullopt for a malformed one.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char first = byte(i++);
  if (first < 0x80) return first;
  const int extra = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) > text.size()) return std::nullopt;
  // The mask keeps the lead byte's payload: 1F, 0F or 07 for one, two or three further bytes. E2
  // 95 91 gives 2, then 95, then 2551 hex.
  char32_t c = first & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i++) & 0x3F);
  }
  return c;
}

}  // namespace

// The dump holds the cells, then one byte each for cursor column, cursor row, video mode and page.
// The screen is already filled when a wrong mode or page is refused.
bool ReadScreenDump(std::string_view bytes, TextScreen& screen, std::string& error) {
  if (bytes.size() != kCellBytes + 4) {
    error = "a screen dump of " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(kCellBytes + 4);
    return false;
  }
  for (std::size_t i = 0; i < kCellBytes; ++i) screen.Cells[i] = static_cast<std::uint8_t>(bytes[i]);
  screen.CursorColumn = static_cast<unsigned char>(bytes[kCellBytes]);
  screen.CursorRow = static_cast<unsigned char>(bytes[kCellBytes + 1]);
  const int mode = static_cast<unsigned char>(bytes[kCellBytes + 2]);
  const int page = static_cast<unsigned char>(bytes[kCellBytes + 3]);
  if (mode != 3 || page != 0) {
    error = "video mode " + std::to_string(mode) + " page " + std::to_string(page) + ", not mode 3 page 0";
    return false;
  }
  return true;
}

bool LayOutConsole(std::string_view console, std::uint8_t normal_attribute, TextScreen& screen, std::string& error) {
  screen = TextScreen{};
  // Character bytes start as FF, so a cell the output never reached differs from one where it
  // wrote a space.
  for (std::size_t i = 0; i < kCellBytes; i += 2) screen.Cells[i] = 0xFF;
  Layout layout{screen, normal_attribute, normal_attribute};
  for (std::size_t i = 0; i < console.size();) {
    const char c = console[i];
    if (c == '\x1b') {
      if (i + 1 >= console.size() || console[i + 1] != '[') {
        error = "an ESC not followed by [ at byte " + std::to_string(i);
        return false;
      }
      i += 2;
      if (!layout.Sequence(console, i, error)) return false;
    } else if (c == '\r') {
      screen.CursorColumn = 0;
      layout.WrapPending = false;
      ++i;
    } else if (c == '\n') {
      // The column is kept, so a line feed without a carriage return continues below the same
      // column.
      layout.LineFeed();
      layout.WrapPending = false;
      ++i;
    } else {
      const std::size_t at = i;
      const std::optional<char32_t> character = NextUtf8(console, i);
      const std::optional<std::uint8_t> byte = character ? UnicodeToCp437(*character) : std::nullopt;
      // Control bytes such as a tab decode as valid UTF-8, so they need their own test.
      if (static_cast<unsigned char>(c) < 0x20 || !byte) {
        error = "a byte the console does not write as text at byte " + std::to_string(at);
        return false;
      }
      layout.Put(*byte);
    }
  }
  return true;
}

std::string DescribeScreen(const TextScreen& screen, std::uint8_t normal_attribute) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int column = 0; column < kScreenColumns; ++column)
      AppendUtf8(line, Cp437ToUnicode(screen.Character(row, column)));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row + 1);
    text += label + line + "\n";
    for (int column = 0; column < kScreenColumns;) {
      const std::uint8_t attribute = screen.Attribute(row, column);
      int end = column;
      while (end < kScreenColumns && screen.Attribute(row, end) == attribute) ++end;
      // Columns are printed from 1, and end is one past the run counted from 0, so it is already
      // the last column's number: cells 5 to 9 print as 6-10.
      if (attribute != normal_attribute) {
        char run[64];
        std::snprintf(run, sizeof run, "   columns %d-%d: attribute %02X\n", column + 1, end, attribute);
        text += run;
      }
      column = end;
    }
  }
  return text + "cursor at row " + std::to_string(screen.CursorRow + 1) + ", column " +
         std::to_string(screen.CursorColumn + 1) + "\n";
}

}  // namespace zantobel::test
