#include "check/template_check.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>

#include "console/cp437.h"
#include "template/template_converter.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint64_t kNowhere = UINT64_MAX;
constexpr std::uint32_t kNoOffset = UINT32_MAX;
// Where art lands on the caller's screen when it lands on no cell of it:
// the screen ended before it (a 0x1A in a value), or it went below the rows the model holds.
constexpr std::int32_t kNotDrawn = -1;
constexpr std::int32_t kBelowLastRow = -2;

// Tags: an art byte's is its template offset; a value's character's is its
// value's slot, marked as such.
constexpr std::uint32_t kValueTag = 1u << 30;
constexpr std::uint32_t kNoCause = UINT32_MAX;
// The names of the codes of a pending shift that a message lists; the rest are counted.
constexpr std::size_t kNamedCodes = 4;

// How far the caller's cursor is from the template drawing's.
struct Drift {
  int Rows = 0;
  int Columns = 0;
  bool operator==(const Drift&) const = default;
  bool None() const { return Rows == 0 && Columns == 0; }
};

Drift Between(const ScreenModel& screen, const ScreenModel& editor) {
  return {screen.Cursor.Row - editor.Cursor.Row, screen.Cursor.Column - editor.Cursor.Column};
}

std::string Counted(std::size_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// "7 columns right", "1 row down and 9 columns left".
std::string DescribeMove(Drift drift) {
  std::string rows, columns;
  if (drift.Rows != 0) {
    rows = Counted(static_cast<std::size_t>(std::abs(drift.Rows)), "row") + (drift.Rows > 0 ? " down" : " up");
  }
  if (drift.Columns != 0) {
    columns =
        Counted(static_cast<std::size_t>(std::abs(drift.Columns)), "column") + (drift.Columns > 0 ? " right" : " left");
  }
  if (rows.empty()) return columns;
  return columns.empty() ? rows : rows + " and " + columns;
}

// A character as the report quotes it: in UTF-8, between double quotes.
std::string Quoted(std::uint8_t byte) {
  std::string text = "\"";
  AppendUtf8(text, Cp437ToUnicode(byte));
  return text + "\"";
}

// A sequence as the report shows it, "ESC[0mB": ESC by name, the rest as characters.
std::string ShowSequence(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    if (byte == kEscape) {
      text += "ESC";
    } else {
      AppendUtf8(text, Cp437ToUnicode(byte));
    }
  }
  return text;
}

// The five bytes from offset that the converter gathers at an ESC while a
// shift is pending, to see whether they are a cursor move.
std::string ShowGathered(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  const std::uint64_t start = std::min<std::uint64_t>(offset, bytes.size());
  return ShowSequence(bytes.subspan(start, std::min<std::uint64_t>(start + 5, bytes.size()) - start));
}

std::string CodeName(std::uint8_t code) {
  std::string name = "@";
  AppendUtf8(name, Cp437ToUnicode(code));
  return name;
}

std::string PlaceOf(CellPosition cell) { return std::to_string(cell.Row + 1) + ":" + std::to_string(cell.Column + 1); }

// "@N", "@N and @R", "@R, @R and @3", "@R, @R, @R, @R and 5 more codes".
std::string ListOf(const std::vector<std::string>& names, std::size_t count) {
  std::vector<std::string> items = names;
  if (count > names.size()) items.push_back(Counted(count - names.size(), "more code"));
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += items[i];
  }
  return list;
}

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0x00 || byte == 0xFF; }

// Letters, digits and sentence punctuation: what text that flows with a value is made of.
bool IsTextCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || byte == '.' || byte == ',' ||
         byte == ';' || byte == ':' || byte == '!' || byte == '?' || byte == '\'' || byte == '"' || byte == '(' ||
         byte == ')';
}

// When the template holds a control sequence ESC [ parameters final at
// offset, the offset just past it; else 0.
std::uint64_t SequenceEnd(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (offset + 1 >= bytes.size() || bytes[offset] != kEscape || bytes[offset + 1] != '[') return 0;
  for (std::uint64_t i = offset + 2; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return i + 1;
    if (bytes[i] < 0x20 || bytes[i] > 0x3F) return 0;
  }
  return 0;
}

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

// Why the cursors are apart. Causes are shared by the art they move and
// freed when no cell refers to them.
struct Cause {
  std::string Text;               // "@N at 1:1 is 36 wide"
  std::string Fix;                // what mends it, where that is known
  bool NothingMovesBack = false;  // add "and nothing moves the cursor back before" the art of Row
  int Row = -1;                   // the row of the template's drawing it arises on
  std::uint64_t Origin = 0;       // the template offset it arises from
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
  std::uint8_t Cells = 0;              // the cells it drew on
  std::uint8_t Alive = 0;              // the cells that still show it
  std::uint32_t Origin = 0;            // the template offset of its "@"
  std::uint32_t UndoneAt = kNoOffset;  // the sequence read as a cursor move before which its shift was undone
  std::uint32_t Cause = kNoCause;      // what drew it on another row than its code's, held while it is in use
  std::uint32_t LastStamp = 0;
  CellPosition Editor;  // the cell of its "@" in the template's drawing
  CellPosition First;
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
  std::vector<ArtRow> ArtRows;  // by the editor's slots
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
  std::vector<std::string> PendingNames;
  std::size_t PendingCount = 0;
  std::vector<std::uint32_t> PendingValues;
  std::string PlacedSince;  // a sequence that placed the cursor while the shift was pending
  std::uint64_t SequenceStart = 0;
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

void Release(Walk& walk, std::uint32_t cause) {
  if (cause == kNoCause) return;
  Cause& entry = walk.Causes[cause];
  if (--entry.References == 0) {
    entry = Cause{};
    walk.FreeCauses.push_back(cause);
  }
}

void SetCurrentCause(Walk& walk, std::uint32_t cause) {
  if (cause != kNoCause) ++walk.Causes[cause].References;
  Release(walk, walk.CurrentCause);
  walk.CurrentCause = cause;
}

void StartCause(Walk& walk, Cause cause) {
  std::uint32_t index;
  if (!walk.FreeCauses.empty()) {
    index = walk.FreeCauses.back();
    walk.FreeCauses.pop_back();
    walk.Causes[index] = std::move(cause);
  } else {
    index = static_cast<std::uint32_t>(walk.Causes.size());
    walk.Causes.push_back(std::move(cause));
  }
  walk.Causes[index].References = 0;
  SetCurrentCause(walk, index);
}

// The current cause, carried on with more said.
void ExtendCause(Walk& walk, const std::string& more, bool nothing_moves_back, const std::string& fix) {
  Cause extended = walk.Causes[walk.CurrentCause];
  extended.Text += more;
  extended.NothingMovesBack = nothing_moves_back;
  if (!fix.empty()) extended.Fix = fix;
  StartCause(walk, std::move(extended));
}

std::string ValueName(const ValueSlot& value) {
  return CodeName(value.Code) + (value.InEditor ? " at " + PlaceOf(value.Editor) : "");
}

std::string PendingShiftText(const Walk& walk, int shift) {
  return "the shift of " + std::to_string(shift) + " that " + ListOf(walk.PendingNames, walk.PendingCount) +
         (walk.PendingCount == 1 ? " makes" : " make");
}

void AddProblem(Walk& walk, Problem problem) {
  if (walk.PageProblems.size() >= 2 * kMostProblems) {
    walk.Check->MoreProblems = true;
    return;
  }
  problem.Page = walk.Page;
  walk.PageProblems.push_back(std::move(problem));
}

// The room of a value: the cells from its first up to the first one of its
// row that something after it drew on, or to the row's end.
int RoomOf(const Walk& walk, const ValueSlot& value, std::uint32_t tag) {
  for (int column = value.First.Column; column < kScreenColumns; ++column) {
    const Cell* cell = CellAt(walk.Screen, {value.First.Row, column});
    if (cell != nullptr && cell->Writer != kNoWriter && cell->Writer != tag && cell->Stamp > value.LastStamp) {
      return column - value.First.Column;
    }
  }
  return kScreenColumns - value.First.Column;
}

void FinishValue(Walk& walk, std::uint32_t slot) {
  ValueSlot& value = walk.Values[slot];
  if (!value.InUse) return;
  if (value.Drawn && value.InEditor && (value.Lost || value.Wrapped)) {
    const std::uint32_t tag = kValueTag | slot;
    const int room = RoomOf(walk, value, tag);
    const int needed = static_cast<int>(value.Cells);
    std::string rooms = "room " + std::to_string(needed) + " needed here, " + std::to_string(room) + " given";
    // On a row a wrap above pushed down, the next row's art covers it: say so, or "here" misleads.
    const int rows_away = value.First.Row - value.Editor.Row;
    if (rows_away != 0) {
      rooms += "; it is drawn " + DescribeMove({rows_away, 0});
      if (value.Cause != kNoCause) rooms += ", as " + walk.Causes[value.Cause].Text;
    }
    std::string message;
    const std::string name = CodeName(value.Code);
    if (!value.Lost) {
      message = name + " wraps past column 80 for " + walk.Caller->Name + ": " + rooms;
    } else if (value.UndoneAt != kNoOffset) {
      const std::string sequence = ShowGathered(walk.Template, value.UndoneAt);
      message = name + " is cut for " + walk.Caller->Name + ": " + rooms + ", because " + sequence +
                " is read as a cursor move, so the shift is undone before it; fix: move the cursor before " + sequence +
                ", or write it so that no A to D is among its first five bytes";
    } else {
      message = name + " is cut for " + walk.Caller->Name + ": " + rooms;
    }
    Problem problem{ProblemKind::kValueCut, false, std::uint64_t{value.Origin} << 2, 0, value.Editor, message,
                    needed - room,          {}};
    if (walk.Options.KeepScreen) {
      for (int k = 0; k < needed; ++k) {
        const int cell = value.First.Row * kScreenColumns + value.First.Column + k;
        problem.ScreenCells.push_back({cell / kScreenColumns, cell % kScreenColumns});
      }
    }
    AddProblem(walk, std::move(problem));
  }
  Release(walk, value.Cause);
  value = ValueSlot{};
  walk.FreeValues.push_back(slot);
}

// True when the template's erase ending at the art byte tag erased both
// cells of the value's code in the template's own drawing: the template
// means it to go, so what the erase takes of the value is not cut.
bool TemplateErasesItsCode(const Walk& walk, const ValueSlot& value, std::uint32_t tag) {
  if (!value.InEditor || (tag & kValueTag) != 0 || tag == kNoWriter) return false;
  const CellPosition code = value.Editor.Column + 1 < kScreenColumns
                                ? CellPosition{value.Editor.Row, value.Editor.Column + 1}
                                : CellPosition{value.Editor.Row + 1, 0};
  const Cell* at = CellAt(walk.Editor, value.Editor);
  const Cell* character = CellAt(walk.Editor, code);
  return at != nullptr && character != nullptr && at->Writer == tag && character->Writer == tag && at->Byte == ' ' &&
         character->Byte == ' ';
}

// Takes note of what the last byte fed to the caller's screen drew over.
// Returns true when it drew over art; a value's own character drawn over
// another of its own (a backspace in the caller's data) does not cut it,
// nor does an erase of the template's that erases the code too.
bool NoteOverwritten(Walk& walk, std::uint32_t tag) {
  bool over_art = false;
  for (const Cell& old : walk.Overwritten) {
    const std::uint32_t writer = old.Writer;
    if ((writer & kValueTag) != 0) {
      const std::uint32_t slot = writer & ~kValueTag;
      if (slot >= walk.Values.size() || !walk.Values[slot].InUse) continue;
      ValueSlot& value = walk.Values[slot];
      // (An erase in the caller's data blanks cells with the value's own tag: never below 0.)
      if (value.Alive > 0) --value.Alive;
      if (writer == tag) {
        if (value.Cells > 0) --value.Cells;
      } else if (!TemplateErasesItsCode(walk, value, tag)) {
        value.Lost = true;
      }
      if (value.Alive == 0 && writer != tag) FinishValue(walk, slot);
    } else if (!IsBlank(old.Byte) || old.Colours.Background != 0) {
      over_art = true;  // a blank that an erase left is no art, a coloured one is
    }
  }
  walk.Overwritten.clear();
  return over_art;
}

Drawn FeedEditor(Walk& walk, std::uint64_t offset) {
  if (offset >= walk.Template.size()) return {};
  if (walk.Template[offset] == kEscape) walk.SequenceStart = offset;
  return Feed(walk.Editor, walk.Template[offset], static_cast<std::uint32_t>(offset));
}

Drawn FeedScreen(Walk& walk, std::uint32_t tag) {
  const std::size_t index = walk.OutputIndex++;
  return Feed(walk.Screen, walk.Output[index], tag);
}

// What erased or drew over a cell of art on the caller's screen, from the cell's writer: " by ..." or nothing.
std::string DrawnOverBy(const Walk& walk, const Cell& shown) {
  if (shown.Writer == kNoWriter) return "";
  if ((shown.Writer & kValueTag) != 0) {
    const std::uint32_t slot = shown.Writer & ~kValueTag;
    if (slot < walk.Values.size() && walk.Values[slot].InUse) return " by " + ValueName(walk.Values[slot]) + "'s value";
    return "";
  }
  const std::uint64_t offset = shown.Writer;
  if (offset >= walk.Template.size()) return "";
  const std::uint8_t byte = walk.Template[offset];
  if (shown.Byte == ' ' && (byte == 'K' || byte == 'J')) {
    std::uint64_t start = offset;
    while (start > 0 && offset - start < 64 && walk.Template[start] != kEscape) --start;
    return " by the erase " + ShowSequence(walk.Template.subspan(start, offset + 1 - start));
  }
  return " by " + Quoted(byte);
}

// The blanks just before offset in the template, for the fix "ESC[nC in place of the blanks";
// colour sequences among them (a border's colour set after the blanks) are passed over.
std::size_t BlanksBefore(const Walk& walk, std::uint64_t offset) {
  const std::span<const std::uint8_t> bytes = walk.Template;
  std::size_t blanks = 0;
  while (offset > 0 && blanks < 200) {
    if (bytes[offset - 1] == ' ') {
      ++blanks;
      --offset;
      continue;
    }
    if (bytes[offset - 1] != 'm') break;
    std::uint64_t start = offset - 1;
    while (start > 0 && offset - start < 64 && bytes[start] != kEscape) --start;
    if (SequenceEnd(bytes, start) != offset) break;
    offset = start;
  }
  return blanks;
}

struct ArtGroup {
  std::size_t Problem;
  std::size_t More = 0;
  int Rows = 1;
  int LastRow;
  bool TextNamed;  // the character named is a letter or punctuation: a border after it names the cause better
};

// Compares the art of the page in both drawings: one problem for each
// cause, at its first character.
void ReportArt(Walk& walk) {
  std::vector<std::size_t> slots(walk.Editor.Slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  std::sort(slots.begin(), slots.end(),
            [&](std::size_t a, std::size_t b) { return walk.Editor.SlotRows[a] < walk.Editor.SlotRows[b]; });
  std::unordered_map<std::uint64_t, ArtGroup> groups;
  const std::string& caller = walk.Caller->Name;
  for (std::size_t slot : slots) {
    if (slot >= walk.ArtRows.size()) continue;
    const int row = walk.Editor.SlotRows[slot];
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& drawn = walk.Editor.Slots[slot][static_cast<std::size_t>(column)];
      const ArtCell& art = walk.ArtRows[slot][static_cast<std::size_t>(column)];
      if (art.Offset == kNoWriter || drawn.Writer != art.Offset || art.Class == ArtClass::kBlank) continue;
      const std::uint8_t byte = walk.Template[art.Offset];
      const CellPosition at{row, column};
      const CellPosition screen{art.ScreenCell / kScreenColumns, art.ScreenCell % kScreenColumns};
      const Cell* shown = art.ScreenCell < 0 ? nullptr : CellAt(walk.Screen, screen);
      const bool still_there = shown != nullptr && shown->Writer == art.Offset;
      std::uint64_t key;
      std::uint64_t origin = kNowhere;
      bool note = false;
      std::string message;
      int severity = 0;
      if (art.ScreenCell == kBelowLastRow) {
        key = 2;
        message = Quoted(byte) + " moves below row " + std::to_string(kMaxScreenRows) + " for " + caller +
                  ", past the rows the check follows";
        severity = kMaxScreenRows * kScreenColumns;
      } else if (art.ScreenCell < 0) {
        key = 2;
        message = Quoted(byte) + " is not drawn for " + caller + ": the screen ends before it";
        severity = kMaxScreenRows * kScreenColumns;
      } else if (screen != at) {
        const Drift moved{screen.Row - at.Row, screen.Column - at.Column};
        const bool wraps = moved.Rows != 0;
        note = art.Class == ArtClass::kText && !wraps && still_there && !art.DrewOverArt;
        const Cause* cause = art.Cause == kNoCause ? nullptr : &walk.Causes[art.Cause];
        key = cause != nullptr ? cause->Origin << 2 : (static_cast<std::uint64_t>(row) << 2 | 3);
        message = Quoted(byte) + " moves " + DescribeMove(moved) + " for " + caller;
        const bool text = art.Class == ArtClass::kText;
        // A cursor move mends art of the cause's own row; the rows a wrap pushes down follow it.
        const bool moves_back = cause != nullptr && cause->NothingMovesBack && row == cause->Row;
        if (cause != nullptr) {
          message += ": " + cause->Text;
          if (moves_back && !text) {
            message += " and nothing moves the cursor back before the " + Quoted(byte);
          }
          if (text) {
            message += ", and the text after it flows with it";
            if (!note) message += wraps ? " past column 80" : still_there ? " over art" : ", where it is drawn over";
          } else if (moves_back) {
            const std::size_t blanks = BlanksBefore(walk, art.Offset);
            message += blanks > 0 ? "; fix: put ESC[" + std::to_string(blanks) + "C in place of the " +
                                        Counted(blanks, "blank") + " before the " + Quoted(byte)
                                  : "; fix: put a cursor move (ESC[nC) before the " + Quoted(byte);
          } else if (!cause->Fix.empty()) {
            message += "; fix: " + cause->Fix;
          }
        }
        // How many cells along the screen it moves: a wrap to the next row moves it a few, not a row's worth.
        severity = std::abs(moved.Rows * kScreenColumns + moved.Columns);
      } else if (!still_there) {
        message =
            Quoted(byte) + " is drawn over" + (shown != nullptr ? DrawnOverBy(walk, *shown) : "") + " for " + caller;
        key = (shown != nullptr && shown->Writer != kNoWriter ? static_cast<std::uint64_t>(shown->Writer & ~kValueTag)
                                                              : art.Offset)
                  << 2 |
              1;
        if (shown != nullptr && shown->Writer != kNoWriter && (shown->Writer & kValueTag) != 0 &&
            (shown->Writer & ~kValueTag) < walk.Values.size()) {
          key = std::uint64_t{walk.Values[shown->Writer & ~kValueTag].Origin} << 2 | 1;
        }
        severity = 1;
        // Grouped by what draws over the art; named across callers by the first character it covers.
        origin = static_cast<std::uint64_t>(art.Offset) << 2 | 1;
      } else {
        continue;
      }
      const std::uint64_t group_key = key << 1 | (note ? 1 : 0);
      const bool text_character = IsTextCharacter(byte) || byte == '-';
      const auto [entry, first] =
          groups.try_emplace(group_key, ArtGroup{walk.PageProblems.size(), 0, 1, row, text_character});
      if (first) {
        const std::size_t before = walk.PageProblems.size();
        AddProblem(
            walk,
            Problem{
                ProblemKind::kArtOutOfPlace, note, origin == kNowhere ? key : origin, 0, at, message, severity, {}});
        if (walk.PageProblems.size() == before) {
          groups.erase(entry);
          continue;
        }
      } else {
        ++entry->second.More;
        if (row != entry->second.LastRow) ++entry->second.Rows;
        entry->second.LastRow = row;
        if (entry->second.TextNamed && !text_character) {
          Problem& named = walk.PageProblems[entry->second.Problem];
          named.Cell = at;
          named.Message = message;
          named.Severity = severity;
          entry->second.TextNamed = false;
        }
      }
      if (walk.Options.KeepScreen && art.ScreenCell >= 0) {
        walk.PageProblems[entry->second.Problem].ScreenCells.push_back(screen);
      }
    }
  }
  for (const auto& [key, group] : groups) {
    if (group.More == 0) continue;
    std::string& message = walk.PageProblems[group.Problem].Message;
    message += " (and " + Counted(group.More, "more character") +
               (group.Rows > 1 ? ", on " + std::to_string(group.Rows) + " rows in all)" : " of this row)");
  }
}

// The page has ended (an ESC[2J comes, or the screen's end): its problems are known.
void FinishPage(Walk& walk, bool last) {
  ReportArt(walk);
  for (std::uint32_t slot = 0; slot < walk.Values.size(); ++slot) FinishValue(walk, slot);
  // Every value is finished: the next page starts with none, so that a page costs what it holds.
  walk.Values.clear();
  walk.FreeValues.clear();
  walk.PendingValues.clear();
  std::stable_sort(walk.PageProblems.begin(), walk.PageProblems.end(), [](const Problem& a, const Problem& b) {
    return std::tie(a.Cell.Row, a.Cell.Column, a.Kind) < std::tie(b.Cell.Row, b.Cell.Column, b.Kind);
  });
  std::vector<Problem>& problems = walk.Check->Problems;
  for (Problem& problem : walk.PageProblems) {
    if (problems.size() >= kMostProblems) {
      walk.Check->MoreProblems = true;
      break;
    }
    if (!last) problem.ScreenCells.clear();
    problems.push_back(std::move(problem));
  }
  walk.PageProblems.clear();
  for (ArtRow& row : walk.ArtRows) {
    for (ArtCell& cell : row) {
      Release(walk, cell.Cause);
      cell = ArtCell{};
    }
  }
  walk.ArtRows.clear();
  // A clear before anything is drawn (most art starts with one) starts no page of its own.
  if (!walk.Editor.Slots.empty() || !walk.Screen.Slots.empty()) ++walk.Page;
}

// Finds where the text after a value at start ends (the next cursor move,
// line end or the template's end) and the last character of art before
// that, so that text after several values of one line is scanned once.
void ScanForText(Walk& walk, std::uint64_t start) {
  const std::span<const std::uint8_t> bytes = walk.Template;
  Attributes colours = walk.Editor.Colours;
  std::uint64_t i = start;
  std::uint64_t last_art = kNowhere;
  while (i < bytes.size()) {
    const std::uint8_t byte = bytes[i];
    if (byte == '\r' || byte == '\n' || byte == '\b' || byte == kDosEndOfFile) break;
    if (byte == kEscape) {
      const std::uint64_t end = SequenceEnd(bytes, i);
      if (end == 0) {
        i += 2;
        continue;
      }
      const char final = static_cast<char>(bytes[end - 1]);
      const std::string parameters(bytes.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(end - 1, i + 66)));
      if (MovesCursor(final, parameters)) break;
      if (final == 'm') SetColours(colours, parameters);
      i = end;
      continue;
    }
    if (byte == '@') {
      i += 2;  // a code: its value is a value, not art
      continue;
    }
    const bool hyphen =
        byte == '-' && !(i > start && bytes[i - 1] == '-') && !(i + 1 < bytes.size() && bytes[i + 1] == '-');
    const bool blank = (IsBlank(byte) && colours.Background == 0) || byte == '\t';
    if (!IsTextCharacter(byte) && !hyphen && !blank) last_art = i;
    ++i;
  }
  walk.ScanEnd = std::max(start, std::min<std::uint64_t>(i, bytes.size()));
  walk.ScanLastArtByte = last_art;
}

// A sequence of the template's own drawing has ended at offset.
void NoteSequence(Walk& walk, const Drawn& drawn, std::uint64_t offset) {
  if (walk.PendingShift == 0) return;
  const std::string sequence = ShowSequence(walk.Template.subspan(walk.SequenceStart, offset + 1 - walk.SequenceStart));
  if (IsRelativeMove(drawn.Final) && !Between(walk.Screen, walk.Editor).None() && walk.CurrentCause != kNoCause) {
    ExtendCause(
        walk,
        " and " + sequence + " is not seen as a cursor move: its letter is past the five bytes the converter looks at",
        false, "write " + sequence + " without leading zeros, so that its letter is among its first five bytes");
  }
  if (MovesCursor(drawn.Final, walk.Editor.Parameters) && !IsRelativeMove(drawn.Final)) walk.PlacedSince = sequence;
}

// A code the converter left as it stands because the sequence it gathered
// while a shift was pending took the code's "@": the caller sees the code.
bool ReportUnreplacedCode(Walk& walk, std::uint64_t gathered, std::uint64_t at, const Drawn& drawn) {
  const std::uint64_t code_offset = at + 1;
  const std::uint8_t code = code_offset < walk.Template.size() ? walk.Template[code_offset] : kDosEndOfFile;
  const Replacement& replacement = walk.Caller->Codes[code];
  if (replacement.Length == 2 && replacement.Text[0] == '@' && replacement.Text[1] == code) return false;  // unlisted
  if (!drawn.DrewCell) return false;
  const std::string sequence = ShowGathered(walk.Template, gathered);
  const std::string shift = walk.GatheredNext ? walk.GatheredShift : PendingShiftText(walk, walk.PendingShift);
  const std::string message = CodeName(code) + " is not replaced for " + walk.Caller->Name + ": " + sequence +
                              " is taken whole while " + shift + " is pending, so the caller sees " + CodeName(code) +
                              "; fix: undo the shift with a cursor move before the ESC, or move the "
                              "code away from the sequence";
  AddProblem(walk, Problem{ProblemKind::kCodeNotReplaced, false, at << 2, 0, drawn.At, message, 2, {}});
  return true;
}

void WalkArt(Walk& walk, const ScreenPiece& piece) {
  const bool gathered = piece.Length == 5 && piece.TemplateOffset < walk.Template.size() &&
                        walk.Template[piece.TemplateOffset] == kEscape && (walk.GatheredNext || walk.PendingShift != 0);
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const std::uint64_t offset = piece.TemplateOffset + k;
    const std::uint8_t byte = offset < walk.Template.size() ? walk.Template[offset] : kDosEndOfFile;
    if (offset < walk.Template.size() && WouldClear(walk.Editor, byte)) FinishPage(walk, false);
    const Drift before = Between(walk.Screen, walk.Editor);
    const Drawn editor = FeedEditor(walk, offset);
    const Drawn screen = FeedScreen(walk, static_cast<std::uint32_t>(offset));
    const bool over_art = NoteOverwritten(walk, static_cast<std::uint32_t>(offset));
    if (editor.DrewCell) {
      const std::int32_t slot = SlotOf(walk.Editor, editor.At.Row);
      if (static_cast<std::size_t>(slot) >= walk.ArtRows.size()) {
        if (slot >= 1024 && walk.ArtRows.capacity() < kMaxScreenRows) walk.ArtRows.reserve(kMaxScreenRows);
        walk.ArtRows.resize(static_cast<std::size_t>(slot) + 1);
      }
      ArtCell& art = walk.ArtRows[static_cast<std::size_t>(slot)][static_cast<std::size_t>(editor.At.Column)];
      Release(walk, art.Cause);
      const Cell& drawn = *CellAt(walk.Editor, editor.At);
      ArtClass art_class = ArtClass::kArt;
      if (IsBlank(byte) && drawn.Colours.Background == 0) {
        art_class = ArtClass::kBlank;
      } else if (offset < walk.UnreplacedEnd) {
        art_class = ArtClass::kBlank;  // reported as a code the caller sees unreplaced
      } else if (offset >= walk.FlowStart && offset < walk.FlowEnd) {
        art_class = ArtClass::kText;
      }
      const std::int32_t screen_cell = screen.DrewCell      ? screen.At.Row * kScreenColumns + screen.At.Column
                                       : screen.PastLastRow ? kBelowLastRow
                                                            : kNotDrawn;
      art = ArtCell{static_cast<std::uint32_t>(offset), screen_cell, kNoCause, art_class, over_art};
      if (screen.DrewCell && screen.At != editor.At && walk.CurrentCause != kNoCause) {
        art.Cause = walk.CurrentCause;
        ++walk.Causes[art.Cause].References;
      }
    }
    if (gathered && k >= 1 && byte == '@' && ReportUnreplacedCode(walk, piece.TemplateOffset, offset, editor)) {
      // The "@" was drawn as art before it was known to be a code; the code's character follows.
      ArtRow& row = walk.ArtRows[static_cast<std::size_t>(SlotOf(walk.Editor, editor.At.Row))];
      row[static_cast<std::size_t>(editor.At.Column)].Class = ArtClass::kBlank;
      walk.UnreplacedEnd = offset + 2;
    }
    if (editor.EndedSequence) NoteSequence(walk, editor, offset);
    if (byte == '\r' && walk.PendingShift != 0 && walk.Editor.State == SequenceState::kNone) {
      walk.PlacedSince = "a line end";
    }
    const Drift after = Between(walk.Screen, walk.Editor);
    if (after.None()) {
      SetCurrentCause(walk, kNoCause);
      walk.WrapNoted = false;
    } else if (after.Rows != before.Rows && !walk.WrapNoted && walk.CurrentCause != kNoCause) {
      // Art after the value wraps the line: a cursor move in place of the blanks still mends it.
      ExtendCause(walk, ", and the line wraps past column 80", walk.Causes[walk.CurrentCause].NothingMovesBack, "");
      walk.WrapNoted = true;
    }
  }
  walk.GatheredNext = false;
}

std::uint32_t NewValueSlot(Walk& walk) {
  if (!walk.FreeValues.empty()) {
    const std::uint32_t slot = walk.FreeValues.back();
    walk.FreeValues.pop_back();
    return slot;
  }
  walk.Values.emplace_back();
  return static_cast<std::uint32_t>(walk.Values.size() - 1);
}

void WalkValue(Walk& walk, const ScreenPiece& piece) {
  const Drift before = Between(walk.Screen, walk.Editor);
  const std::uint32_t slot = NewValueSlot(walk);
  const std::uint32_t tag = kValueTag | slot;
  {
    ValueSlot& value = walk.Values[slot];
    value.InUse = true;
    value.Origin = static_cast<std::uint32_t>(piece.TemplateOffset);
    const std::uint64_t code = piece.TemplateOffset + 1;
    value.Code = code < walk.Template.size() ? walk.Template[code] : kDosEndOfFile;
    const Drawn at = FeedEditor(walk, piece.TemplateOffset);
    FeedEditor(walk, code);
    value.InEditor = at.DrewCell;
    value.Editor = at.At;
  }
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const Drawn drawn = FeedScreen(walk, tag);
    // A value that goes on below the rows the model holds has wrapped there.
    if (drawn.PastLastRow) walk.Values[slot].Wrapped = true;
    if (drawn.DrewCell) {
      ValueSlot& value = walk.Values[slot];
      if (!value.Drawn) value.First = drawn.At;
      value.Drawn = true;
      value.Wrapped |= drawn.At.Row != value.First.Row;
      ++value.Alive;
      ++value.Cells;
      value.LastStamp = walk.Screen.Stamps;
    }
    NoteOverwritten(walk, tag);
  }
  ValueSlot& value = walk.Values[slot];
  walk.PendingShift = static_cast<std::int16_t>(walk.PendingShift + static_cast<int>(piece.Length) - 2);
  if (walk.PendingNames.size() < kNamedCodes) walk.PendingNames.push_back(ValueName(value));
  ++walk.PendingCount;
  const Drift after = Between(walk.Screen, walk.Editor);
  // A row that an earlier wrap displaced keeps that wrap as its cause.
  if (after != before && before.Rows == 0) {
    Cause cause;
    cause.Text = ValueName(value) + " is " + std::to_string(piece.Length) + " wide";
    cause.NothingMovesBack = true;
    cause.Row = value.Editor.Row;
    cause.Origin = piece.TemplateOffset;
    walk.WrapNoted = after.Rows != before.Rows;
    if (walk.WrapNoted) {
      cause.Text += " and wraps past column 80";
      cause.NothingMovesBack = false;
    }
    StartCause(walk, std::move(cause));
  }
  // Text after the value, to the next cursor move or line end.
  const std::uint64_t start = piece.TemplateOffset + 2;
  if (start >= walk.ScanEnd) ScanForText(walk, start);
  const bool text = !walk.Options.Strict && (walk.ScanLastArtByte == kNowhere || walk.ScanLastArtByte < start);
  walk.FlowStart = start;
  walk.FlowEnd = text ? walk.ScanEnd : start;
  if (value.Drawn) {
    walk.PendingValues.push_back(slot);
    if (before.Rows != 0 && walk.CurrentCause != kNoCause) {
      value.Cause = walk.CurrentCause;
      ++walk.Causes[value.Cause].References;
    }
  } else {
    value = ValueSlot{};
    walk.FreeValues.push_back(slot);
  }
}

void WalkRealignment(Walk& walk, const ScreenPiece& piece) {
  const Drift before = Between(walk.Screen, walk.Editor);
  std::string written;
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const std::uint8_t byte = walk.Output[walk.OutputIndex];
    if (byte >= '0' && byte <= '9') written += static_cast<char>(byte);
    FeedScreen(walk, kNoWriter);
    NoteOverwritten(walk, kNoWriter);
  }
  // The sequence as the report names it: a real move whole, a misread one as
  // the five bytes the converter looks at.
  const std::uint64_t sequence_end = SequenceEnd(walk.Template, piece.TemplateOffset);
  const bool misread = sequence_end == 0 || !IsRelativeMove(static_cast<char>(walk.Template[sequence_end - 1]));
  const std::string gathered =
      misread ? ShowGathered(walk.Template, piece.TemplateOffset)
              : ShowSequence(walk.Template.subspan(piece.TemplateOffset, sequence_end - piece.TemplateOffset));
  if (misread) {
    for (std::uint32_t slot : walk.PendingValues) {
      if (slot < walk.Values.size() && walk.Values[slot].InUse && walk.Values[slot].Origin < piece.TemplateOffset) {
        walk.Values[slot].UndoneAt = static_cast<std::uint32_t>(piece.TemplateOffset);
      }
    }
  }
  const Drift after = Between(walk.Screen, walk.Editor);
  const std::string shift = PendingShiftText(walk, piece.Shift);
  Cause cause;
  cause.Origin = piece.TemplateOffset;
  if (after.None()) {
    SetCurrentCause(walk, kNoCause);
    walk.WrapNoted = false;
  } else if (before.Rows != 0) {
    // A wrap put the cursor on another row; undoing the shift cannot mend that.
  } else if (std::abs(piece.Shift) >= 100) {
    cause.Text = shift + " is undone by only " + written + " columns: just two digits of it are written";
    cause.Fix = "move the cursor sooner, so that less than 100 is pending at a cursor move";
    StartCause(walk, std::move(cause));
  } else if (!walk.PlacedSince.empty()) {
    cause.Text =
        shift + " is undone at " + gathered + ", after " + walk.PlacedSince + " had put the cursor in its place";
    cause.Fix = walk.PlacedSince == "a line end" ? "end the line with a cursor move"
                                                 : "put a cursor move before " + walk.PlacedSince;
    StartCause(walk, std::move(cause));
  } else if (misread) {
    cause.Text = gathered + " is read as a cursor move, so " + shift + " is undone before it";
    cause.Fix = "move the cursor before it, or write it so that no A to D is among its first five bytes";
    StartCause(walk, std::move(cause));
  } else {
    cause.Text = shift + " is undone at " + gathered;
    StartCause(walk, std::move(cause));
  }
  walk.GatheredNext = true;
  walk.GatheredShift = shift;
  walk.PendingShift = 0;
  walk.PendingNames.clear();
  walk.PendingCount = 0;
  walk.PendingValues.clear();
  walk.PlacedSince.clear();
}

void WalkPieces(Walk& walk, std::span<const ScreenPiece> pieces) {
  for (const ScreenPiece& piece : pieces) {
    if (walk.Editor.FirstRowPast >= 0) break;  // too tall to check: the rest is not followed
    switch (piece.Kind) {
      case PieceKind::kArt:
        WalkArt(walk, piece);
        break;
      case PieceKind::kValue:
        WalkValue(walk, piece);
        break;
      case PieceKind::kRealignment:
        WalkRealignment(walk, piece);
        break;
      case PieceKind::kSwitchCode:
        walk.OutputIndex += piece.Length;  // Telegard reads these; the caller never sees them
        break;
    }
  }
  walk.Output.clear();
  walk.OutputIndex = 0;
}

void TakePieces(void* context, std::span<const ScreenPiece> pieces) {
  WalkPieces(*static_cast<Walk*>(context), pieces);
}

}  // namespace

LoadedTemplate LoadTemplate(std::span<const std::uint8_t> template_bytes) {
  LoadedTemplate loaded{
      MakeMemoryReader(template_bytes.first(std::min<std::size_t>(template_bytes.size(), kValueTag - 8))), {}};
  loaded.Bytes = {loaded.Reader.Buffer.get(), loaded.Reader.End};
  return loaded;
}

CallerCheck CheckTemplate(std::span<const std::uint8_t> template_bytes, const CheckedCaller& caller,
                          CheckOptions options) {
  LoadedTemplate loaded = LoadTemplate(template_bytes);
  return CheckTemplate(loaded, caller, options);
}

CallerCheck CheckTemplate(LoadedTemplate& loaded, const CheckedCaller& caller, CheckOptions options) {
  CallerCheck check;
  Walk walk;
  walk.Template = loaded.Bytes;
  walk.Caller = &caller;
  walk.Options = options;
  walk.Check = &check;
  walk.Screen.Overwritten = &walk.Overwritten;
  TemplateReader& reader = loaded.Reader;
  reader.Position = 0;
  reader.End = loaded.Bytes.size();
  reader.BufferStart = 0;
  // A small buffer: the pieces are walked every few thousand, and a check per caller starts afresh.
  BufferedWriter writer = MakeMemoryWriter(walk.Output, 16 * 1024);
  ConversionTrace trace;
  trace.Take = TakePieces;
  trace.Context = &walk;
  ConvertStream(reader, writer, caller.Codes, {}, &trace);
  WalkPieces(walk, trace.Pieces);
  if (walk.Editor.FirstRowPast >= 0) {
    check.TooTallAt = walk.Editor.FirstRowPast;
    return check;
  }
  FinishPage(walk, true);
  if (options.KeepScreen) {
    walk.Screen.Overwritten = nullptr;
    check.Screen = std::move(walk.Screen);
  }
  return check;
}

std::string ShowScreen(const ScreenModel& screen, std::span<const CellPosition> marked) {
  // The PC colours in ANSI order: PC 1 is blue, ANSI 1 red.
  static constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::vector<bool> is_marked(static_cast<std::size_t>(screen.Height) * kScreenColumns);
  for (const CellPosition& cell : marked) {
    if (cell.Row >= 0 && cell.Row < screen.Height && cell.Column >= 0 && cell.Column < kScreenColumns) {
      is_marked[static_cast<std::size_t>(cell.Row) * kScreenColumns + static_cast<std::size_t>(cell.Column)] = true;
    }
  }
  const auto mark_at = [&](int row, int column) {
    return is_marked[static_cast<std::size_t>(row) * kScreenColumns + static_cast<std::size_t>(column)];
  };
  static const ScreenRow kEmptyRow{};
  std::string text;
  for (int row = 0; row < screen.Height; ++row) {
    const std::int32_t slot = SlotOf(screen, row);
    const ScreenRow& cells = slot < 0 ? kEmptyRow : screen.Slots[static_cast<std::size_t>(slot)];
    int last = kScreenColumns - 1;
    while (last >= 0 && cells[static_cast<std::size_t>(last)].Writer == kNoWriter && !mark_at(row, last)) --last;
    std::string colours;  // the SGR in force on this row
    for (int column = 0; column <= last; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(column)];
      std::string wanted = "\x1b[0;";
      if (cell.Colours.Bold) wanted += "1;";
      if (cell.Colours.Blink) wanted += "5;";
      if (mark_at(row, column)) wanted += "7;";
      wanted += std::to_string(30 + kAnsiColour[cell.Colours.Foreground & 7]) + ";" +
                std::to_string(40 + kAnsiColour[cell.Colours.Background & 7]) + "m";
      if (wanted != colours) text += colours = wanted;
      AppendUtf8(text, Cp437ToUnicode(cell.Byte));
    }
    text += "\x1b[0m\n";
  }
  return text;
}

}  // namespace zantobel
