/*
 * Feeds short byte strings to a ScreenModel and compares the cursor, cells, colours, writer tags
 * and known blanks that result with values written out by hand. Long lists of cases sit in tables
 * whose positions count from 1, as escape sequences do, while the model counts from 0, so the
 * conversion is made where the two meet. The plain cursor and character cases go through Draw,
 * which turns a finished screen into one string. Tests that need tags, a byte's Drawn result, the
 * overwritten cells or a half-finished sequence feed the model themselves.
 */
#include "check/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zantobel {
namespace {

struct Drawing {
  CellPosition Cursor;
  std::string Cells;  // "row:column=character ..." of every cell drawn on but not blank, in row order, counting from 1
};

// Starts from a fresh model and feeds with tag 0, so Writer is 0 on a cell that was drawn or
// erased and kNoWriter on one never touched.
Drawing Draw(std::string_view bytes) {
  ScreenModel screen;
  for (std::size_t i = 0; i < bytes.size(); ++i) Feed(screen, static_cast<std::uint8_t>(bytes[i]), 0);
  Drawing drawing{{screen.Cursor.Row + 1, screen.Cursor.Column + 1}, ""};
  // Rows are looked up by number through CellAt, because Slots holds them in the order they were
  // first drawn on. With a single character on row 9000, the rows above it have no slot and give
  // nullptr.
  for (int row = 0; row < screen.Height; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell* cell_at = CellAt(screen, {row, column});
      // A row gets all 80 cells as soon as one is drawn, so untouched neighbours are told apart by
      // kNoWriter. Erased cells hold a space and drop out here too, which is how the erase cases
      // show their effect.
      if (cell_at == nullptr || cell_at->Writer == kNoWriter || cell_at->Byte == ' ') continue;
      const Cell& cell = *cell_at;
      if (!drawing.Cells.empty()) drawing.Cells += ' ';
      drawing.Cells += std::to_string(row + 1) + ":" + std::to_string(column + 1) + "=" + static_cast<char>(cell.Byte);
    }
  }
  return drawing;
}

// Some byte strings are split into adjacent literals because a hex escape takes in every hex digit
// after it: "\x1b" followed directly by "7b" would be read as one escape.
TEST(ScreenModel, SequencesAndTheCellsTheyReach) {
  const std::string full_row(80, 'x');
  const struct {
    const char* Name;
    std::string Bytes;
    CellPosition Cursor;  // counting from 1
    std::string Cells;
  } cases[] = {
      {"characters go where the cursor is", "ab", {1, 3}, "1:1=a 1:2=b"},
      {"the cursor wraps right after column 80", full_row, {2, 1}, ""},
      {"so the 81st character starts the next row", full_row + "y", {2, 2}, ""},
      {"a full row and CR LF leave an empty row", full_row + "\r\ny", {3, 2}, ""},
      {"CR to column 1, LF one row down", "ab\rc\nd", {2, 3}, "1:1=c 1:2=b 2:2=d"},
      {"BS one column back, not past column 1", "ab\b\b\bc", {1, 2}, "1:1=c 1:2=b"},
      {"cursor forward and back", "\x1b[5Ca\x1b[3Db", {1, 5}, "1:4=b 1:6=a"},
      {"a count of 0 or none is 1", "\x1b[Ca\x1b[0Cb", {1, 5}, "1:2=a 1:4=b"},
      {"forward stops at column 80", "\x1b[200Ca", {2, 1}, "1:80=a"},
      {"back stops at column 1", "abc\x1b[9Dx", {1, 2}, "1:1=x 1:2=b 1:3=c"},
      {"up stops at row 1, down has no end", "\x1b[3Ba\x1b[9Ab", {1, 3}, "1:2=b 4:1=a"},
      {"H and f place the cursor", "\x1b[3;5Ha\x1b[2;2fb\x1b[Hc", {1, 2}, "1:1=c 2:2=b 3:5=a"},
      {"ESC[2J clears and homes", "ab\x1b[3;3Hc\x1b[2Jd", {1, 2}, "1:1=d"},
      {"ESC[s and ESC[u save and restore", "a\x1b[s\x1b[5;5Hb\x1b[uc", {1, 3}, "1:1=a 1:2=c 5:5=b"},
      {"colours and other sequences do not move", "a\x1b[1;33;44mb\x1b[Kc\x1b[?7hd", {1, 5}, "1:1=a 1:2=b 1:3=c 1:4=d"},
      {"an ESC without [ takes one byte",
       "a\x1b"
       "7b",
       {1, 3},
       "1:1=a 1:2=b"},
      {"0x1A ends the screen",
       "ab\x1a"
       "cd",
       {1, 3},
       "1:1=a 1:2=b"},
      {"an ESC inside a sequence starts another", "\x1b[3\x1b[2Ca", {1, 4}, "1:3=a"},
      {"ESC[K erases from the cursor to the row's end", "abcd\x1b[3D\x1b[K", {1, 2}, "1:1=a"},
      {"ESC[0K is ESC[K", "abc\x1b[2D\x1b[0K", {1, 2}, "1:1=a"},
      {"ESC[1K erases from the row's start to the cursor", "abcd\x1b[3D\x1b[1K", {1, 2}, "1:3=c 1:4=d"},
      {"ESC[2K erases the whole row, cursor kept", "ab\r\ncd\x1b[2Ke", {2, 4}, "1:1=a 1:2=b 2:3=e"},
      {"ESC[J erases from the cursor to the screen's end", "ab\r\ncd\x1b[1;2H\x1b[J", {1, 2}, "1:1=a"},
      {"ESC[1J erases from the screen's start to the cursor", "ab\r\ncd\x1b[2;1H\x1b[1J", {2, 1}, "2:2=d"},
      {"an erase of a row never drawn on blanks it", "a\x1b[3;1H\x1b[2K", {3, 1}, "1:1=a"},
      {"a row far down costs one row", "\x1b[9000;80Hz", {9001, 1}, "9000:80=z"},
      {"TAB moves to the next stop of eight columns", "ab\tc", {1, 10}, "1:1=a 1:2=b 1:9=c"},
      {"TAB on a stop moves to the next one", "\x1b[8C\tc", {1, 18}, "1:17=c"},
      {"TAB past the last stop goes to column 80, and no further", "\x1b[74C\t\tz", {2, 1}, "1:80=z"},
      {"TAB draws nothing over what is there",
       "abcdefghij\r\t",
       {1, 9},
       "1:1=a 1:2=b 1:3=c 1:4=d 1:5=e 1:6=f 1:7=g 1:8=h 1:9=i 1:10=j"},
      {"the cursor goes on below the rows the model holds", "\x1b[9999;1H\r\n\n\x1b[3Bx", {10004, 2}, ""},
      {"a placement reaches below them too", "\x1b[20000;3Hx\x1b[5A", {19995, 4}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const Drawing drawing = Draw(c.Bytes);
    // For the case that goes below the held rows, the placement gives row 9999, two line feeds
    // 10001 and ESC[3B 10004; the x is not drawn but still moves the cursor to column 2.
    EXPECT_EQ(drawing.Cursor, c.Cursor);
    // Cases with a full row would need 80 entries in Cells, so only their cursor is compared. The
    // Cells of any new case containing 80 x in a row are ignored as well.
    if (c.Bytes.find(full_row) == std::string::npos) {
      EXPECT_EQ(drawing.Cells, c.Cells);
    }
  }
}

// Below row 9999 a character is not drawn, but the model says where it
// would have gone, and remembers the first such row.
TEST(ScreenModel, RowsPastThoseItHolds) {
  ScreenModel screen;
  for (char c : std::string("\x1b[9999;80H")) Feed(screen, static_cast<std::uint8_t>(c), 0);
  // Drawn in column 80 of the last row held, this character also wraps the cursor to row index
  // 9999, the first one past the model. The next byte depends on that.
  const Drawn last = Feed(screen, 'a', 1);
  EXPECT_TRUE(last.DrewCell);
  EXPECT_FALSE(last.PastLastRow);
  EXPECT_EQ(last.At, (CellPosition{kMaxScreenRows - 1, 79}));
  EXPECT_EQ(screen.FirstRowPast, -1);
  const Drawn past = Feed(screen, 'b', 2);
  EXPECT_FALSE(past.DrewCell);
  EXPECT_TRUE(past.PastLastRow);
  EXPECT_EQ(past.At, (CellPosition{kMaxScreenRows, 0}));
  EXPECT_EQ(screen.FirstRowPast, kMaxScreenRows);
  // The undrawn b leaves Height at 9999, although the cursor has moved on by one column.
  EXPECT_EQ(screen.Height, kMaxScreenRows);
  EXPECT_EQ(screen.Cursor, (CellPosition{kMaxScreenRows, 1}));
  // Line ends alone cost nothing, however many.
  ScreenModel tall;
  for (int i = 0; i < 1'000'000; ++i) Feed(tall, '\n', 0);
  EXPECT_EQ(tall.Cursor.Row, 1'000'000);
  // A slot is made when a row is drawn on, and a line feed draws nothing.
  EXPECT_TRUE(tall.Slots.empty());
}

TEST(ScreenModel, ColoursOfEachCell) {
  ScreenModel screen;
  for (char c : std::string("a\x1b[1;31;44mb\x1b[0mc\x1b[5;32md")) Feed(screen, static_cast<std::uint8_t>(c), 0);
  // The initialisers are foreground, background, bold, blink. Bold stays a flag, so bright red is
  // 4 with Bold, not 12. The d has a black background because ESC[0m had dropped the blue before
  // it.
  const Attributes plain{}, bold_red_on_blue{4, 1, true, false}, blinking_green{2, 0, false, true};
  // CellAt can be dereferenced without a check here because row 0 has been drawn on.
  EXPECT_EQ(CellAt(screen, {0, 0})->Colours, plain);
  EXPECT_EQ(CellAt(screen, {0, 1})->Colours, bold_red_on_blue);  // PC colours: ANSI red is PC 4, ANSI blue PC 1
  EXPECT_EQ(CellAt(screen, {0, 2})->Colours, plain);
  EXPECT_EQ(CellAt(screen, {0, 3})->Colours, blinking_green);
}

TEST(ScreenModel, ErasedCellsTakeTheBackgroundInForce) {
  ScreenModel screen;
  std::vector<Cell> overwritten;
  // The model holds only this pointer, so the vector must outlive the feeding, and it must be set
  // before the first byte whose effect is to be recorded.
  screen.Overwritten = &overwritten;
  std::uint32_t tag = 0;
  // Tags count the bytes: a is 0, b is 1, ESC[44m takes 2 to 6 and ESC[1K takes 7 to 10. The loop
  // leaves tag at 11, so tag - 1 is the K.
  for (char c : std::string("ab\x1b[44m\x1b[1K")) Feed(screen, static_cast<std::uint8_t>(c), tag++);
  EXPECT_EQ(CellAt(screen, {0, 0})->Colours.Background, 1);  // ANSI 44 is PC blue
  EXPECT_EQ(CellAt(screen, {0, 1})->Writer, tag - 1);        // the erase's final byte
  EXPECT_EQ(CellAt(screen, {0, 2})->Writer, tag - 1);        // the cursor's cell is erased too
  ASSERT_EQ(overwritten.size(), 2u);                         // only cells drawn on are reported, as they were
  EXPECT_EQ(overwritten[0].Writer, 0u);
  EXPECT_EQ(overwritten[1].Writer, 1u);
  EXPECT_EQ(overwritten[1].Byte, 'b');
}

// Where the screen shows nothing for certain: what a clear or an erase
// blanked, or blanks drawn; elsewhere what the BBS showed before may show.
TEST(ScreenModel, CellsKnownBlank) {
  const struct {
    const char* Name;
    std::string Bytes;
    CellPosition Cell;  // counting from 1
    // False covers both a cell that shows something and one whose content is not known.
    bool Known;
  } cases[] = {
      {"a first page shows what was there before", "", {1, 1}, false},
      {"after a clear every cell is blank", "\x1b[2J", {40, 70}, true},
      {"a blank drawn shows nothing", "a b", {1, 2}, true},
      {"a character shows something", "\x1b[2Jab", {1, 2}, false},
      {"a blank on a colour shows something", "\x1b[2J\x1b[44m ", {1, 1}, false},
      {"a blank in reverse video shows something", "\x1b[2J\x1b[7m ", {1, 1}, false},
      {"an erase of the row blanks it", "\x1b[5;10H\x1b[2K", {5, 80}, true},
      {"but no other row", "\x1b[5;10H\x1b[2K", {6, 1}, false},
      {"ESC[K from the cursor on", "\x1b[5;10H\x1b[K", {5, 9}, false},
      {"ESC[J blanks every row below", "\x1b[5;10H\x1b[J", {900, 1}, true},
      {"ESC[1J every row above", "\x1b[5;10H\x1b[1J", {4, 80}, true},
      {"and the cursor's row up to it", "\x1b[5;10H\x1b[1J", {5, 11}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScreenModel screen;
    for (char b : c.Bytes) Feed(screen, static_cast<std::uint8_t>(b), 0);
    // A row without a slot is answered from BlankFrom and BlankAbove, as for row 900 after ESC[J
    // on row 5; cells with a writer are judged by their byte and colours.
    EXPECT_EQ(KnownBlank(screen, {c.Cell.Row - 1, c.Cell.Column - 1}), c.Known);
  }
}

TEST(ScreenModel, ClearIsSeenComing) {
  ScreenModel screen;
  for (char c : std::string("x\x1b[2")) Feed(screen, static_cast<std::uint8_t>(c), 0);
  // The sequence is still open with parameter 2, and asking does not change the screen, so both
  // final bytes are tried on the same state. The template checker relies on this to finish a page
  // before the clear is fed.
  EXPECT_TRUE(WouldClear(screen, 'J'));
  EXPECT_FALSE(WouldClear(screen, 'K'));
  Feed(screen, 'J', 0);
  EXPECT_EQ(screen.Height, 0);
  // A clear drops the rows instead of blanking their cells, so even the row that held the x has no
  // cell left.
  EXPECT_EQ(CellAt(screen, {0, 0}), nullptr);
}

}  // namespace
}  // namespace zantobel
