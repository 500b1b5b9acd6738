// Inside the template check: both drawings as the conversion is followed,
// shared by the walk over its pieces (template_check.cc) and the report of
// each page (page_report.cc).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/screen_model.h"
#include "check/template_check.h"
#include "check/template_edits.h"

namespace zantobel {

inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint64_t kNowhere = UINT64_MAX;
// Tags: an art byte's is its template offset; a value's character's is its
// value's slot, marked as such.
inline constexpr std::uint32_t kValueTag = 1u << 30;
inline constexpr std::uint32_t kNoCause = UINT32_MAX;
// Where art lands on the caller's screen when it lands on no cell of it:
// the screen ended before it (a 0x1A in a value), or it went below the rows the model holds.
inline constexpr std::int32_t kNotDrawn = -1;
inline constexpr std::int32_t kBelowLastRow = -2;

// How far the caller's cursor is from the template drawing's.
struct Drift {
  int Rows = 0;
  int Columns = 0;
  bool operator==(const Drift&) const = default;
  bool None() const { return Rows == 0 && Columns == 0; }
};

enum class ArtClass : std::uint8_t { kBlank, kText, kArt };

// What the template's drawing holds in a cell: the art byte drawn there last
// and where the caller's screen drew the same byte.
struct ArtCell {
  std::uint32_t Offset = kNoWriter;  // valid while it is the editor cell's Writer
  std::int32_t ScreenCell = -1;      // row * 80 + column, or kNotDrawn or kBelowLastRow
  std::uint32_t Cause = kNoCause;    // why the cursors were apart when it was drawn
  ArtClass Class = ArtClass::kArt;
  bool DrewOverArt = false;  // on the caller's screen, it landed on art
};
using ArtRow = std::array<ArtCell, kScreenColumns>;

// Blanks the template draws one after another on a row: what a cursor move
// may stand in for, or a coloured bar.
struct BlankRun {
  std::uint32_t Start = 0;  // the template offset of its first blank
  std::uint32_t End = 0;    // just past its last
  std::int32_t Row = 0;
  std::uint8_t Length = 0;
  std::uint8_t Column = 0;    // of its first cell
  bool KnownBeneath = false;  // each cell it draws on showed nothing before, for certain
  bool RestKnown = false;     // when it ended, the row from its end on showed nothing, for certain
  Attributes Colours;
};

// Why the cursors are apart. Causes are shared by the art they move and
// freed when no cell refers to them.
struct Cause {
  std::string Text;                 // "@N at 1:1 is 36 wide"
  std::optional<TemplateEdit> Fix;  // what mends it for certain
  std::string Advice;               // or what would, said without "fix:"
  bool NothingMovesBack = false;    // the blanks before the art of Row may give way to a cursor move
  int Row = -1;                     // the row of the template's drawing it arises on
  std::uint64_t Origin = 0;         // the template offset it arises from
  // The value a cause arises from: its code's column and its width.
  int ValueColumn = -1;
  int ValueWidth = 0;
  std::uint32_t References = 0;
};

// One code's value on the caller's screen, while some cell shows it. Kept
// small: a screen can show hundreds of thousands.
struct ValueSlot {
  bool InUse = false;
  bool InEditor = false;
  bool Drawn = false;
  bool Wrapped = false;
  bool Lost = false;  // something after it drew over it
  std::uint8_t Code = 0;
  std::uint8_t Cells = 0;             // the cells it drew on
  std::uint8_t Alive = 0;             // the cells that still show it
  std::uint32_t Origin = 0;           // the template offset of its "@"
  std::uint32_t UndoneBy = kNoCause;  // what names the cursor move its shift was undone before, held while in use
  std::uint32_t Cause = kNoCause;     // what drew it on another row than its code's, held while it is in use
  std::uint32_t LastStamp = 0;
  CellPosition Editor;  // the cell of its "@" in the template's drawing
  CellPosition First;
};

// A place in the template's drawing: where a sequence starts, say.
struct DrawingPlace {
  std::uint64_t Offset = kNowhere;
  int Page = 0;
  CellPosition Cell;
};

// And what stands there, as a message names it.
struct NamedPlace : DrawingPlace {
  std::string Shown;  // "ESC[1;40H", "the line end", "@N at 1:5"
};

// A code whose shift is pending, as a message names it.
struct PendingCode {
  std::string Name;  // "@N at 1:5"
  int Page = 0;
};

// Both drawings as they are made, piece by piece of the conversion.
struct Walk {
  std::span<const std::uint8_t> Template;
  const CheckedCaller* Caller = nullptr;
  CheckOptions Options;
  std::vector<std::uint8_t> Output;  // what the converter wrote since the last pieces were walked
  std::size_t OutputIndex = 0;
  ScreenModel Editor;
  ScreenModel Screen;
  std::vector<Cell> Overwritten;
  std::vector<ArtRow> ArtRows;      // by the editor's slots
  std::vector<BlankRun> BlankRuns;  // of this page, in template order
  bool BlankRunOpen = false;        // the last run may go on
  std::vector<Cause> Causes;
  std::vector<std::uint32_t> FreeCauses;
  std::uint32_t CurrentCause = kNoCause;
  bool WrapNoted = false;
  std::vector<ValueSlot> Values;
  std::vector<std::uint32_t> FreeValues;
  int Page = 0;
  std::vector<Problem> PageProblems;
  CallerCheck* Check = nullptr;

  // The converter's pending shift, followed from the pieces, for the messages.
  std::int16_t PendingShift = 0;
  std::vector<PendingCode> PendingNames;  // the first few
  std::size_t PendingCount = 0;
  std::uint64_t PendingFrom = 0;  // the offset of the first of those codes
  std::vector<std::uint32_t> PendingValues;
  NamedPlace PlacedSince;      // the first sequence or line end that placed the cursor while the shift was pending
  NamedPlace HundredFrom;      // the code whose value made the pending shift 100 or more
  DrawingPlace SequenceStart;  // of the sequence the template's drawing is in or ended last
  DrawingPlace LastGather;     // the five bytes the converter gathered last without undoing a shift
  // The next art piece is the sequence the converter gathered at a realignment, and the shift it undid.
  bool GatheredNext = false;
  std::string GatheredShift;
  std::uint64_t UnreplacedEnd = 0;  // the art before this offset belongs to a code reported unreplaced

  // Flowing text: the template offsets [FlowStart, FlowEnd) after the last value.
  std::uint64_t FlowStart = 0;
  std::uint64_t FlowEnd = 0;
  std::uint64_t ScanEnd = 0;                 // where the last scan for flowing text stopped
  std::uint64_t ScanLastArtByte = kNowhere;  // and the last byte of art it met
};

// Messages.
std::string Counted(std::size_t count, const char* one);
std::string DescribeMove(Drift drift);
std::string Quoted(std::uint8_t byte);
std::string CodeName(std::uint8_t code);
std::string PlaceOf(CellPosition cell);
std::string PlaceOf(const Walk& walk, const DrawingPlace& place);  // "1:5", or "1:5 on page 1" from another page
std::string ValueName(const ValueSlot& value);
std::string ShowSequence(const Walk& walk, const ControlSequence& sequence);  // "ESC[5C"
// Letters, digits and sentence punctuation: what text that flows with a value is made of.
bool IsTextCharacter(std::uint8_t byte);

// The causes' lifetimes.
void Release(Walk& walk, std::uint32_t cause);

void AddProblem(Walk& walk, Problem problem);

// The run of blanks that holds the blank at offset, or nullptr.
const BlankRun* RunHolding(const Walk& walk, std::uint64_t offset);

// The fix or advice for art of a cause's own row that moves because nothing
// moves the cursor back, from the moved art of that row (offsets and
// cells) and the column of the cell the line names: a cursor move in place
// of blanks before it, or the room the value needs. Returns the advice, or
// empty with fix set.
std::string MendByCursorMove(const Walk& walk, std::span<const std::uint32_t> art_offsets,
                             std::span<const CellPosition> art_cells, int named_column, const Cause& cause,
                             std::optional<TemplateEdit>& fix);

// The same for a coloured bar of blanks, run, that a value draws over:
// painted with an erase, it is no art the value can cover.
std::string MendBar(const Walk& walk, const BlankRun& run, std::optional<TemplateEdit>& fix);

// Ends the value in slot: reports it when something cut it, and frees the slot.
void FinishValue(Walk& walk, std::uint32_t slot);

// The page has ended (an ESC[2J comes, or the screen's end): its problems are known.
void FinishPage(Walk& walk, bool last);

}  // namespace zantobel
