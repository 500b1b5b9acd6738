// A BBS caller's terminal, as the template checker draws on it.
//
// 80 columns and as many rows as the art uses. A character goes where the
// cursor is, and the cursor wraps to the next row right after column 80.
// CR, LF and BS move the cursor; ESC[nA, B, C and D move it and stop at the
// edges (columns 1 and 80, row 1); ESC[r;cH and ESC[r;cf place it; ESC[2J
// clears and homes; ESC[s and ESC[u save and restore it. Other sequences do
// not move the cursor; SGR sequences (ESC[...m) set the colours a character
// is drawn in. 0x1A ends the screen. Rows and columns count from 0 here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zantobel {

inline constexpr int kScreenColumns = 80;
// Rows past this are not drawn: no screen a BBS shows is that long.
inline constexpr int kMaxScreenRows = 9999;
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
  bool operator==(const Attributes&) const = default;
};

struct Cell {
  std::uint8_t Byte = ' ';
  Attributes Colours;
  std::uint32_t Writer = kNoWriter;  // the tag of the byte that drew it last
};

using ScreenRow = std::array<Cell, kScreenColumns>;

// The sequence under way: the bytes after ESC, up to its final byte.
enum class SequenceState : std::uint8_t { kNone, kEscape, kControl };

struct ScreenModel {
  std::vector<ScreenRow> Rows;  // the rows drawn on so far
  CellPosition Cursor;
  CellPosition Saved;
  Attributes Colours;
  bool Ended = false;  // a 0x1A has ended the screen
  SequenceState State = SequenceState::kNone;
  std::string Parameters;  // of the control sequence under way
};

// What one byte did.
struct Drawn {
  bool DrewCell = false;  // a character was drawn at At
  CellPosition At;
  // The byte ended a control sequence ESC[ Parameters Final.
  bool EndedSequence = false;
  char Final = 0;
};

// Feeds one byte; a character it draws gets tag as its cell's Writer.
Drawn Feed(ScreenModel& screen, std::uint8_t byte, std::uint32_t tag);

// The cell at position, or nullptr when nothing was drawn on its row.
const Cell* CellAt(const ScreenModel& screen, CellPosition position);

// True when the control sequence with this final byte moves the cursor
// relative to where it is (A, B, C or D).
inline bool IsRelativeMove(char final) { return final >= 'A' && final <= 'D'; }

}  // namespace zantobel
