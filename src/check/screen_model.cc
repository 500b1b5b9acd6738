#include "check/screen_model.h"

#include <algorithm>

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kEndOfScreen = 0x1A;

// The parameters of a control sequence: numbers separated by ";", an empty
// or missing one as 0.
std::vector<int> Numbers(const std::string& parameters) {
  std::vector<int> numbers(1, 0);
  for (char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 99999);
    }
  }
  return numbers;
}

// A count of 0 or none means 1, as on a BBS caller's terminal.
int Count(const std::vector<int>& numbers, std::size_t index) {
  return index < numbers.size() && numbers[index] > 0 ? numbers[index] : 1;
}

void SetColours(Attributes& colours, const std::vector<int>& numbers) {
  // The ANSI colour order is not the PC's: ANSI 1 is red, PC 1 is blue.
  static constexpr std::uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int n : numbers) {
    if (n == 0) {
      colours = Attributes{};
    } else if (n == 1) {
      colours.Bold = true;
    } else if (n == 5) {
      colours.Blink = true;
    } else if (n == 22) {
      colours.Bold = false;
    } else if (n == 25) {
      colours.Blink = false;
    } else if (n >= 30 && n <= 37) {
      colours.Foreground = kPcColour[n - 30];
    } else if (n >= 40 && n <= 47) {
      colours.Background = kPcColour[n - 40];
    }
  }
}

void RunSequence(ScreenModel& screen, char final) {
  const std::vector<int> numbers = Numbers(screen.Parameters);
  CellPosition& cursor = screen.Cursor;
  switch (final) {
    case 'A':
      cursor.Row = std::max(0, cursor.Row - Count(numbers, 0));
      break;
    case 'B':
      cursor.Row = std::min(kMaxScreenRows - 1, cursor.Row + Count(numbers, 0));
      break;
    case 'C':
      cursor.Column = std::min(kScreenColumns - 1, cursor.Column + Count(numbers, 0));
      break;
    case 'D':
      cursor.Column = std::max(0, cursor.Column - Count(numbers, 0));
      break;
    case 'H':
    case 'f':
      cursor.Row = std::min(kMaxScreenRows, Count(numbers, 0)) - 1;
      cursor.Column = std::min(kScreenColumns, Count(numbers, 1)) - 1;
      break;
    case 'J':
      if (numbers[0] == 2) {
        screen.Rows.clear();
        cursor = {};
      }
      break;
    case 's':
      screen.Saved = cursor;
      break;
    case 'u':
      cursor = screen.Saved;
      break;
    case 'm':
      SetColours(screen.Colours, numbers);
      break;
    default:
      break;
  }
}

Drawn Draw(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag) {
  Drawn drawn;
  CellPosition& cursor = screen.Cursor;
  if (cursor.Row >= kMaxScreenRows) return drawn;
  if (static_cast<int>(screen.Rows.size()) <= cursor.Row) screen.Rows.resize(static_cast<std::size_t>(cursor.Row) + 1);
  screen.Rows[static_cast<std::size_t>(cursor.Row)][static_cast<std::size_t>(cursor.Column)] =
      Cell{byte, screen.Colours, tag};
  drawn.DrewCell = true;
  drawn.At = cursor;
  if (++cursor.Column == kScreenColumns) {
    cursor.Column = 0;
    ++cursor.Row;
  }
  return drawn;
}

}  // namespace

Drawn Feed(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag) {
  Drawn drawn;
  if (screen.Ended) return drawn;
  if (byte == kEndOfScreen) {
    screen.Ended = true;
    return drawn;
  }
  // An ESC in the middle of a sequence abandons it and starts another.
  if (byte == kEscape) {
    screen.State = SequenceState::kEscape;
    return drawn;
  }
  switch (screen.State) {
    case SequenceState::kEscape:
      // ESC [ starts a control sequence; any other byte ends a two-byte escape.
      screen.State = byte == '[' ? SequenceState::kControl : SequenceState::kNone;
      screen.Parameters.clear();
      return drawn;
    case SequenceState::kControl:
      if (byte >= 0x40 && byte <= 0x7E) {
        screen.State = SequenceState::kNone;
        RunSequence(screen, static_cast<char>(byte));
        drawn.EndedSequence = true;
        drawn.Final = static_cast<char>(byte);
      } else {
        screen.Parameters += static_cast<char>(byte);
      }
      return drawn;
    case SequenceState::kNone:
      break;
  }
  switch (byte) {
    case '\r':
      screen.Cursor.Column = 0;
      return drawn;
    case '\n':
      screen.Cursor.Row = std::min(kMaxScreenRows, screen.Cursor.Row + 1);
      return drawn;
    case '\b':
      screen.Cursor.Column = std::max(0, screen.Cursor.Column - 1);
      return drawn;
    default:
      return Draw(screen, byte, tag);
  }
}

const Cell* CellAt(const ScreenModel& screen, CellPosition position) {
  if (position.Row < 0 || position.Row >= static_cast<int>(screen.Rows.size())) return nullptr;
  return &screen.Rows[static_cast<std::size_t>(position.Row)][static_cast<std::size_t>(position.Column)];
}

}  // namespace zantobel
