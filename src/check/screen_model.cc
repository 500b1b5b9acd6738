/*
 * Plays a template's bytes onto a model of a caller's terminal, so that a check can tell what
 * stands in a cell and which byte put it there. Feed takes the bytes one at a time, in order: it
 * collects an escape sequence over several calls, runs it on its final byte, and otherwise moves
 * the cursor or draws a cell. Rows get storage when first drawn on or partly erased, and RowSlot
 * leads from a row to its slot. Drawing and erasing both write through Put, which stamps each cell
 * with the caller's tag.
 */
#include "check/screen_model.h"

#include <algorithm>

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kEndOfScreen = 0x1A;

// The parameters of a control sequence: numbers separated by ";", an empty
// or missing one as 0. Sequences seldom have more than a few; the rest are dropped.
struct Numbers {
  static constexpr std::size_t kMost = 16;
  std::array<int, kMost> Values{};
  // Starts at 1, so no parameters at all read as a single 0: a bare "m" resets the colours and a
  // bare "J" erases from the cursor on.
  std::size_t Count = 1;
  explicit Numbers(std::string_view parameters) {
    for (char c : parameters) {
      if (c == ';') {
        if (Count < kMost) ++Count;
      } else if (c >= '0' && c <= '9') {
        int& value = Values[Count - 1];
        // Held at 99999 after each digit, so the next value * 10 + 9 is at most 999999 and a long
        // run of digits can't overflow an int.
        value = std::min(value * 10 + (c - '0'), 99999);
      }
    }
  }
  int operator[](std::size_t index) const { return index < Count ? Values[index] : 0; }
};

// A count of 0 or none means 1, as on a BBS caller's terminal.
int CountOf(const Numbers& numbers, std::size_t index) { return numbers[index] > 0 ? numbers[index] : 1; }

// A slot for row, which has none yet.
ScreenRow& NewRow(ScreenModel& screen, int row) {
  if (screen.RowSlot.empty()) screen.RowSlot.assign(kMaxScreenRows, -1);
  const auto slot = static_cast<std::int32_t>(screen.Slots.size());
  screen.RowSlot[static_cast<std::size_t>(row)] = slot;
  // A long screen takes its room for every row at once, not by doubling (which would need half as much again).
  if (screen.Slots.size() == 1024) screen.Slots.reserve(kMaxScreenRows);
  // Slots, SlotRows and SlotBlank grow together, so one index means the same row in all three.
  // Growing may move the rows: a ScreenRow reference must not be kept across the making of another
  // row.
  screen.Slots.emplace_back();
  screen.SlotRows.push_back(row);
  screen.SlotBlank.push_back(false);
  screen.DrawnSlots.push_back(slot);
  screen.Height = std::max(screen.Height, row + 1);
  return screen.Slots.back();
}

// A slot is in DrawnSlots exactly while its SlotBlank is false. A row that EraseRows blanked is
// therefore listed again here before it is drawn on; otherwise the next erase would pass it over.
inline ScreenRow& RowForDrawing(ScreenModel& screen, int row) {
  const std::int32_t slot = SlotOf(screen, row);
  if (slot < 0) return NewRow(screen, row);
  if (screen.SlotBlank[static_cast<std::size_t>(slot)]) {
    screen.SlotBlank[static_cast<std::size_t>(slot)] = false;
    screen.DrawnSlots.push_back(slot);
  }
  return screen.Slots[static_cast<std::size_t>(slot)];
}

// Resets the RowSlot entries of the rows in use, not the whole table, so this must come before
// SlotRows is emptied. The cells go without passing through Put, so Overwritten hears nothing of
// them. Colours, the saved cursor and Stamps stay as they are.
void Clear(ScreenModel& screen) {
  for (int row : screen.SlotRows) screen.RowSlot[static_cast<std::size_t>(row)] = -1;
  screen.Slots.clear();
  screen.SlotRows.clear();
  screen.SlotBlank.clear();
  screen.DrawnSlots.clear();
  screen.Height = 0;
  screen.BlankFrom = 0;
  screen.BlankAbove = 0;
}

// The old cell is handed on before it is replaced, and only if something had written it. Blanks
// from an erase count as written: they take the current colours, the tag and a new stamp.
void Put(ScreenModel& screen, Cell& cell, std::uint8_t byte, std::uint32_t tag) {
  if (screen.Overwritten != nullptr && cell.Writer != kNoWriter) screen.Overwritten->push_back(cell);
  cell = Cell{byte, screen.Colours, tag, ++screen.Stamps};
}

// Blanks the columns [from, to) of row; a row of the model never drawn on
// gets its blanks too, so that they are known.
void EraseColumns(ScreenModel& screen, int row, int from, int to, std::uint32_t tag) {
  if (row >= kMaxScreenRows) return;
  const std::int32_t slot = SlotOf(screen, row);
  ScreenRow& cells = slot >= 0 ? screen.Slots[static_cast<std::size_t>(slot)] : NewRow(screen, row);
  for (int column = from; column < to; ++column) Put(screen, cells[static_cast<std::size_t>(column)], ' ', tag);
}

// Erases rows [from, to) whole.
void EraseRows(ScreenModel& screen, int from, int to, std::uint32_t tag) {
  std::size_t kept = 0;
  // Keeps the slots outside the range by moving them down within the same list. EraseColumns adds
  // nothing to DrawnSlots meanwhile, since these rows all have slots. Rows without a slot get none
  // here.
  for (std::size_t i = 0; i < screen.DrawnSlots.size(); ++i) {
    const std::int32_t slot = screen.DrawnSlots[i];
    const int row = screen.SlotRows[static_cast<std::size_t>(slot)];
    if (row >= from && row < to) {
      EraseColumns(screen, row, 0, kScreenColumns, tag);
      screen.SlotBlank[static_cast<std::size_t>(slot)] = true;
    } else {
      screen.DrawnSlots[kept++] = slot;
    }
  }
  screen.DrawnSlots.resize(kept);
}

void RunControlSequence(ScreenModel& screen, char final, std::uint32_t tag) {
  const Numbers numbers(screen.Parameters);
  CellPosition& cursor = screen.Cursor;
  switch (final) {
    case 'A':
      cursor.Row = std::max(0, cursor.Row - CountOf(numbers, 0));
      break;
    case 'B':
      cursor.Row = std::min(kFarthestRow, cursor.Row + CountOf(numbers, 0));
      break;
    case 'C':
      cursor.Column = std::min(kScreenColumns - 1, cursor.Column + CountOf(numbers, 0));
      break;
    case 'D':
      cursor.Column = std::max(0, cursor.Column - CountOf(numbers, 0));
      break;
    case 'H':
    case 'f':
      // Positions count from 1 in the sequence and from 0 here: "5;10H" goes to row 4, column 9,
      // and a bare "H" to row 0, column 0.
      cursor.Row = CountOf(numbers, 0) - 1;
      cursor.Column = std::min(kScreenColumns, CountOf(numbers, 1)) - 1;
      break;
    case 'J':
      if (numbers[0] == 2) {
        Clear(screen);
        cursor = {};
      } else if (numbers[0] == 1) {
        EraseRows(screen, 0, cursor.Row, tag);
        EraseColumns(screen, cursor.Row, 0, cursor.Column + 1, tag);
        // EraseRows skips rows that have no slot, so BlankAbove, and BlankFrom below, record how
        // far the erase reached.
        screen.BlankAbove = std::max(screen.BlankAbove, cursor.Row);
      } else if (numbers[0] == 0) {
        EraseColumns(screen, cursor.Row, cursor.Column, kScreenColumns, tag);
        EraseRows(screen, cursor.Row + 1, kFarthestRow, tag);
        screen.BlankFrom = std::min(screen.BlankFrom, cursor.Row + 1);
      }
      break;
    case 'K':
      if (numbers[0] == 0) EraseColumns(screen, cursor.Row, cursor.Column, kScreenColumns, tag);
      if (numbers[0] == 1) EraseColumns(screen, cursor.Row, 0, cursor.Column + 1, tag);
      if (numbers[0] == 2) EraseColumns(screen, cursor.Row, 0, kScreenColumns, tag);
      break;
    case 's':
      screen.Saved = cursor;
      break;
    case 'u':
      cursor = screen.Saved;
      break;
    case 'm':
      SetColours(screen.Colours, screen.Parameters);
      break;
    default:
      break;
  }
}

Drawn Draw(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag) {
  Drawn drawn;
  CellPosition& cursor = screen.Cursor;
  drawn.At = cursor;
  // The cursor may stand below the last row the model stores. Nothing is drawn there, but the
  // cursor still advances, and FirstRowPast keeps the first such row met.
  if (cursor.Row >= kMaxScreenRows) {
    drawn.PastLastRow = true;
    if (screen.FirstRowPast < 0) screen.FirstRowPast = cursor.Row;
  } else {
    Put(screen, RowForDrawing(screen, cursor.Row)[static_cast<std::size_t>(cursor.Column)], byte, tag);
    drawn.DrewCell = true;
  }
  // Wraps as soon as the last column is filled, so the column is always a valid index for the next
  // Put. A line feed after a full row thus moves down a second time.
  if (++cursor.Column == kScreenColumns) {
    cursor.Column = 0;
    cursor.Row = std::min(kFarthestRow, cursor.Row + 1);
  }
  return drawn;
}

}  // namespace

void SetColours(Attributes& colours, const std::string& parameters) {
  const Numbers numbers(parameters);
  // Applied left to right: "1;0;31" ends without bold, because the 0 resets what came before it.
  // Numbers not listed here change nothing.
  for (std::size_t i = 0; i < numbers.Count; ++i) {
    const int n = numbers[i];
    if (n == 0) {
      colours = Attributes{};
    } else if (n == 1) {
      colours.Bold = true;
    } else if (n == 5) {
      colours.Blink = true;
    } else if (n == 7) {
      colours.Reverse = true;
    } else if (n == 27) {
      colours.Reverse = false;
    } else if (n == 22) {
      colours.Bold = false;
    } else if (n == 25) {
      colours.Blink = false;
    } else if (n >= 30 && n <= 37) {
      colours.Foreground = kOtherColourOrder[n - 30];
    } else if (n >= 40 && n <= 47) {
      colours.Background = kOtherColourOrder[n - 40];
    }
  }
}

int FirstCount(std::string_view parameters) { return CountOf(Numbers(parameters), 0); }

bool MovesCursor(char final, const std::string& parameters) {
  return IsRelativeMove(final) || final == 'H' || final == 'f' || final == 'u' ||
         (final == 'J' && Numbers(parameters)[0] == 2);
}

// Asks before the byte is fed, while the cells that Clear would drop can still be looked at.
bool WouldClear(const ScreenModel& screen, std::uint8_t byte) {
  return !screen.Ended && screen.State == SequenceState::kControl && byte == 'J' && Numbers(screen.Parameters)[0] == 2;
}

Drawn Feed(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag) {
  Drawn drawn;
  if (screen.Ended) return drawn;
  // Tested ahead of the state, so this byte ends the screen even in the middle of a sequence.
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
      // Bytes outside this range are collected, a carriage return too, and do not act on the
      // cursor. Past 64 they are dropped, but the final byte still ends the sequence.
      if (byte >= 0x40 && byte <= 0x7E) {
        screen.State = SequenceState::kNone;
        RunControlSequence(screen, static_cast<char>(byte), tag);
        drawn.EndedSequence = true;
        drawn.Final = static_cast<char>(byte);
      } else if (screen.Parameters.size() < 64) {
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
      // The column stays: only "\r" returns to the left edge.
      screen.Cursor.Row = std::min(kFarthestRow, screen.Cursor.Row + 1);
      return drawn;
    case '\t':
      // To the next stop of eight columns, or to column 80 past the last stop.
      screen.Cursor.Column = std::min(kScreenColumns - 1, (screen.Cursor.Column / 8 + 1) * 8);
      return drawn;
    case '\b':
      screen.Cursor.Column = std::max(0, screen.Cursor.Column - 1);
      return drawn;
    default:
      return Draw(screen, byte, tag);
  }
}

}  // namespace zantobel
