// A BBS caller's terminal, as the template checker draws on it.
//
// 80 columns and as many rows as the art uses. A character goes where the
// cursor is, and the cursor wraps to the next row right after column 80.
// CR, LF and BS move the cursor, and TAB to the next column stop (every 8
// columns, and column 80), at least one column, drawing nothing; ESC[nA, B,
// C and D move it and stop at the edges (columns 1 and 80, row 1); ESC[r;cH
// and ESC[r;cf place it; ESC[2J
// clears and homes; ESC[s and ESC[u save and restore it. ESC[K (and 0K)
// erases from the cursor to the end of its row, ESC[1K from the row's start
// to the cursor, ESC[2K the whole row; ESC[J (and 0J) from the cursor to the
// end of the screen, ESC[1J from the screen's start to the cursor. Erased
// cells become blanks in the colours in force (a row already blank keeps
// the colours it was erased in). Other sequences do not move
// the cursor; SGR sequences (ESC[...m) set the colours a character is drawn
// in. 0x1A ends the screen. Rows and columns count from 0 here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zantobel {

inline constexpr int kScreenColumns = 80;
// The rows the model holds. The cursor goes further down, but a character
// there is not drawn: the byte's Drawn says so, and the screen remembers it.
// No screen a BBS shows is that long; the checker refuses a template whose
// own drawing reaches past them.
inline constexpr int kMaxScreenRows = 9999;
// The cursor goes no further down than this, so that row numbers never overflow.
inline constexpr int kFarthestRow = 1 << 30;
inline constexpr std::uint32_t kNoWriter = UINT32_MAX;

struct CellPosition {
  int Row = 0;
  int Column = 0;
  bool operator==(const CellPosition&) const = default;
};

// SGR attributes: PC colour numbers (foreground 0-7 with Bold for 8-15).
struct Attributes {
  std::uint8_t Foreground = 7;
  std::uint8_t Background = 0;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool operator==(const Attributes&) const = default;
};

// The ANSI colour order is not the PC's: ANSI 1 is red, PC 1 is blue. The
// same table turns either into the other.
inline constexpr std::uint8_t kOtherColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A byte that draws a blank: a space, NUL or 0xFF.
inline bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0x00 || byte == 0xFF; }

// True when a cell with this byte in these colours shows nothing, as a cell
// never drawn on: a blank on the black background, not in reverse video.
inline bool ShowsNothing(std::uint8_t byte, const Attributes& colours) {
  return IsBlank(byte) && colours.Background == 0 && !colours.Reverse;
}

struct Cell {
  std::uint8_t Byte = ' ';
  Attributes Colours;
  std::uint32_t Writer = kNoWriter;  // the tag of the byte that drew or erased it last
  std::uint32_t Stamp = 0;           // when: the screen's count of drawn and erased cells at that moment
};

using ScreenRow = std::array<Cell, kScreenColumns>;

// The sequence under way: the bytes after ESC, up to its final byte.
enum class SequenceState : std::uint8_t { kNone, kEscape, kControl };

struct ScreenModel {
  // Only the rows drawn on since the last clear are kept, so a clear costs
  // what was drawn and a far-off row costs one row.
  std::vector<ScreenRow> Slots;       // in the order they were first drawn on
  std::vector<int> SlotRows;          // the row of each slot
  std::vector<std::int32_t> RowSlot;  // for every row, its slot or -1 (empty until something is drawn)
  int Height = 0;                     // one past the lowest row drawn on
  // The slots drawn on since they were last erased whole, so that an erase
  // of the screen costs what was drawn since the last one.
  std::vector<std::int32_t> DrawnSlots;
  std::vector<bool> SlotBlank;  // erased whole, and nothing drawn on it since
  // Rows never drawn on are blank for certain from BlankFrom down and above
  // BlankAbove, where a clear or an erase blanked them; elsewhere they
  // show what the BBS showed before.
  int BlankFrom = kFarthestRow + 1;
  int BlankAbove = 0;
  CellPosition Cursor;
  CellPosition Saved;
  Attributes Colours;
  bool Ended = false;     // a 0x1A has ended the screen
  int FirstRowPast = -1;  // the first row past kMaxScreenRows that a character was to be drawn on, or -1
  SequenceState State = SequenceState::kNone;
  std::string Parameters;  // of the control sequence under way
  std::uint32_t Stamps = 0;
  // When set, every drawn-on cell that is drawn over or erased is added here, as it was.
  std::vector<Cell>* Overwritten = nullptr;
};

// What one byte did.
struct Drawn {
  bool DrewCell = false;     // a character was drawn at At
  bool PastLastRow = false;  // a character was to be drawn at At, a row the model does not hold
  CellPosition At;
  // The byte ended a control sequence ESC[ Parameters Final.
  bool EndedSequence = false;
  char Final = 0;
};

// Feeds one byte; a character it draws, or the cells an erase blanks, get
// tag as their cell's Writer.
Drawn Feed(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag);

// True when byte ends an ESC[2J: fed, it clears the screen.
bool WouldClear(const ScreenModel& screen, std::uint8_t byte);

// The slot of row, or -1 when nothing was drawn on it.
inline std::int32_t SlotOf(const ScreenModel& screen, int row) {
  if (row < 0 || row >= static_cast<int>(screen.RowSlot.size())) return -1;
  return screen.RowSlot[static_cast<std::size_t>(row)];
}

// The cell at position, or nullptr when nothing was drawn on its row.
inline const Cell* CellAt(const ScreenModel& screen, CellPosition position) {
  const std::int32_t slot = SlotOf(screen, position.Row);
  if (slot < 0 || position.Column < 0 || position.Column >= kScreenColumns) return nullptr;
  return &screen.Slots[static_cast<std::size_t>(slot)][static_cast<std::size_t>(position.Column)];
}

// True when the cell at position shows nothing for certain: drawn or erased
// so, or never drawn on where a clear or an erase blanked the screen.
inline bool KnownBlank(const ScreenModel& screen, CellPosition position) {
  const Cell* cell = CellAt(screen, position);
  if (cell != nullptr && cell->Writer != kNoWriter) return ShowsNothing(cell->Byte, cell->Colours);
  return position.Row >= screen.BlankFrom || position.Row < screen.BlankAbove;
}

// True when the control sequence with this final byte moves the cursor
// relative to where it is (A, B, C or D).
inline bool IsRelativeMove(char final) { return final >= 'A' && final <= 'D'; }

// True when the control sequence ESC[ parameters final puts the cursor
// somewhere: a relative move, a placement, a restore or a clear.
bool MovesCursor(char final, const std::string& parameters);

// SGR parameters applied to colours, as the terminal does.
void SetColours(Attributes& colours, const std::string& parameters);

// The count a move takes from its first parameter, as the terminal does: none or 0 is 1.
int FirstCount(std::string_view parameters);

}  // namespace zantobel
