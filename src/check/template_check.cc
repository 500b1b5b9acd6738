#include "check/template_check.h"

#include <algorithm>

#include "base/cp437.h"
#include "check/walk.h"
#include "template/template_converter.h"

namespace zantobel {
namespace {

// The names of the codes of a pending shift that a message lists; the rest are counted.
constexpr std::size_t kNamedCodes = 4;

Drift Between(const ScreenModel& screen, const ScreenModel& editor) {
  return {screen.Cursor.Row - editor.Cursor.Row, screen.Cursor.Column - editor.Cursor.Column};
}

// "@N", "@N and @R", "@R, @R and @3", "@R, @R, @R, @R and 5 more codes".
std::string ListOf(const Walk& walk, const std::vector<PendingCode>& codes, std::size_t count) {
  std::vector<std::string> items;
  for (const PendingCode& code : codes) {
    items.push_back(code.Page == walk.Page ? code.Name : code.Name + " on page " + std::to_string(code.Page + 1));
  }
  if (count > codes.size()) items.push_back(Counted(count - codes.size(), "more code"));
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) list += i + 1 == items.size() ? " and " : ", ";
    list += items[i];
  }
  return list;
}

}  // namespace

bool IsTextCharacter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5) || byte == '.' || byte == ',' ||
         byte == ';' || byte == ':' || byte == '!' || byte == '?' || byte == '\'' || byte == '"' || byte == '(' ||
         byte == ')';
}

namespace {

void SetCurrentCause(Walk& walk, std::uint32_t cause) {
  if (cause != kNoCause) ++walk.Causes[cause].References;
  Release(walk, walk.CurrentCause);
  walk.CurrentCause = cause;
}

// A cause that nothing refers to yet.
std::uint32_t NewCause(Walk& walk, Cause cause) {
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
  return index;
}

void StartCause(Walk& walk, Cause cause) { SetCurrentCause(walk, NewCause(walk, std::move(cause))); }

// The current cause, carried on with more said, and what mends it now.
void ExtendCause(Walk& walk, const std::string& more, bool nothing_moves_back, std::optional<TemplateEdit> fix,
                 const std::string& advice) {
  Cause extended = walk.Causes[walk.CurrentCause];
  extended.Text += more;
  extended.NothingMovesBack = nothing_moves_back;
  if (fix || !advice.empty()) {
    extended.Fix = std::move(fix);
    extended.Advice = advice;
  }
  StartCause(walk, std::move(extended));
}

std::string PendingShiftText(const Walk& walk, int shift) {
  return "the shift of " + std::to_string(shift) + " that " + ListOf(walk, walk.PendingNames, walk.PendingCount) +
         (walk.PendingCount == 1 ? " makes" : " make");
}

// A change at a place of the template's drawing that undoes the pending shift.
TemplateEdit EditAt(const Walk& walk, const DrawingPlace& place, std::uint64_t length, std::string bytes,
                    std::string what) {
  return TemplateEdit{place.Offset, length,     std::move(bytes), std::move(what),
                      place.Page,   place.Cell, walk.PendingFrom};
}

// The sequence at place written as bytes instead: "write ESC[5C at 1:5 as ESC[05C", and tail.
TemplateEdit RewriteAt(const Walk& walk, const DrawingPlace& place, const ControlSequence& sequence, std::string bytes,
                       const std::string& tail) {
  std::string what =
      "write " + ShowSequence(walk, sequence) + " at " + PlaceOf(walk, place) + " as " + ShowBytes(bytes) + tail;
  return EditAt(walk, place, sequence.End - sequence.Start, std::move(bytes), std::move(what));
}

// A move there and back put before what stands at place, named shown: it undoes the shift there.
TemplateEdit UndoBefore(const Walk& walk, const DrawingPlace& place, const std::string& shown) {
  std::string pair = MoveThereAndBack(place.Cell.Column);
  std::string what =
      "put " + ShowBytes(pair) + " before " + shown + " at " + PlaceOf(walk, place) + ", which undoes the shift there";
  return EditAt(walk, place, 0, std::move(pair), std::move(what));
}

// The five bytes the converter gathers from the ESC at offset, or those the template still holds.
std::string ShowGathered(const Walk& walk, std::uint64_t offset) {
  const std::uint64_t start = std::min<std::uint64_t>(offset, walk.Template.size());
  return ShowBytes(walk.Template.subspan(start, std::min<std::uint64_t>(start + 5, walk.Template.size()) - start));
}

// When the run of blanks under way ends (something else is drawn, or the
// cursor moves away), whether the rest of its row shows nothing for certain.
void EndBlankRun(Walk& walk);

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
    } else if (!ShowsNothing(old.Byte, old.Colours)) {
      over_art = true;  // a blank that an erase left is no art, a coloured one is
    }
  }
  walk.Overwritten.clear();
  return over_art;
}

Drawn FeedEditor(Walk& walk, std::uint64_t offset) {
  if (offset >= walk.Template.size()) return {};
  const std::uint8_t byte = walk.Template[offset];
  if (byte == kEscape) walk.SequenceStart = {offset, walk.Page, walk.Editor.Cursor};
  return Feed(walk.Editor, byte, static_cast<std::uint32_t>(offset));
}

Drawn FeedScreen(Walk& walk, std::uint32_t tag) {
  const std::size_t index = walk.OutputIndex++;
  return Feed(walk.Screen, walk.Output[index], tag);
}

// Keeps the runs of blanks the template draws: a blank at offset that the
// template's drawing drew at cell, which showed nothing before for certain
// when known_beneath. Only colour sequences may stand between the blanks of a run.
void NoteBlank(Walk& walk, std::uint64_t offset, CellPosition cell, bool known_beneath) {
  const Attributes& colours = walk.Editor.Colours;
  if (walk.BlankRunOpen) {
    BlankRun& run = walk.BlankRuns.back();
    if (run.Row == cell.Row && run.Column + run.Length == cell.Column && run.Colours == colours && run.Length < 255) {
      ++run.Length;
      run.End = static_cast<std::uint32_t>(offset + 1);
      run.KnownBeneath = run.KnownBeneath && known_beneath;
      return;
    }
    EndBlankRun(walk);
  }
  walk.BlankRuns.push_back(BlankRun{static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(offset + 1),
                                    cell.Row, 1, static_cast<std::uint8_t>(cell.Column), known_beneath, false,
                                    colours});
  walk.BlankRunOpen = true;
}

void EndBlankRun(Walk& walk) {
  if (!walk.BlankRunOpen) return;
  walk.BlankRunOpen = false;
  BlankRun& run = walk.BlankRuns.back();
  if (ShowsNothing(' ', run.Colours)) return;  // only a coloured bar is painted over with an erase
  bool known = true;
  for (int column = run.Column + run.Length; column < kScreenColumns && known; ++column) {
    known = KnownBlank(walk.Editor, {run.Row, column});
  }
  run.RestKnown = known;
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
      const std::optional<ControlSequence> sequence = SequenceAt(bytes, i);
      if (!sequence) {
        i += 2;
        continue;
      }
      const std::string parameters(sequence->Parameters);
      if (MovesCursor(sequence->Final, parameters)) break;
      if (sequence->Final == 'm') SetColours(colours, parameters);
      i = sequence->End;
      continue;
    }
    if (byte == '@') {
      i += 2;  // a code: its value is a value, not art
      continue;
    }
    const bool hyphen =
        byte == '-' && !(i > start && bytes[i - 1] == '-') && !(i + 1 < bytes.size() && bytes[i + 1] == '-');
    const bool blank = ShowsNothing(byte, colours) || byte == '\t';
    if (!IsTextCharacter(byte) && !hyphen && !blank) last_art = i;
    ++i;
  }
  walk.ScanEnd = std::max(start, std::min<std::uint64_t>(i, bytes.size()));
  walk.ScanLastArtByte = last_art;
}

// A relative move of the template's drawing that the converter did not see
// while a shift was pending: why, and what mends it.
void NoteUnseenMove(Walk& walk, std::uint64_t end) {
  const std::optional<ControlSequence> move = SequenceAt(walk.Template, walk.SequenceStart.Offset);
  if (!move || move->End != end) return;
  const std::string shown = ShowSequence(walk, *move);
  const DrawingPlace& gather = walk.LastGather;
  const bool swallowed = gather.Offset != kNowhere && gather.Offset < move->Start && move->Start < gather.Offset + 5;
  if (swallowed) {
    // The five bytes from an earlier ESC took this one's ESC.
    const std::optional<ControlSequence> before = SequenceAt(walk.Template, gather.Offset);
    const std::string before_shown = before ? ShowSequence(walk, *before) : "ESC";
    const std::string text =
        " and " + shown + " is not seen as a cursor move: the five bytes the converter gathers from " +
        (before ? "the ESC of " + before_shown : "the ESC") + " at " + PlaceOf(walk, gather) + " take its ESC";
    std::optional<TemplateEdit> fix;
    if (before && before->Final == 'm' && before->End == move->Start) {
      // A colour sequence does not move the cursor: the move may go first,
      // written in five bytes or more so that its gather takes no more than it.
      std::string bytes(walk.Template.begin() + static_cast<std::ptrdiff_t>(move->Start),
                        walk.Template.begin() + static_cast<std::ptrdiff_t>(move->End));
      const std::optional<std::string> five = MoveInFiveBytes(*move);
      if (bytes.size() < 5 && five) bytes = *five;
      const std::string moved = ShowBytes(bytes);
      bytes.append(walk.Template.begin() + static_cast<std::ptrdiff_t>(before->Start),
                   walk.Template.begin() + static_cast<std::ptrdiff_t>(before->End));
      fix = EditAt(walk, gather, move->End - before->Start, std::move(bytes),
                   "put " + (moved == shown ? shown : shown + ", written " + moved + ",") + " before " + before_shown +
                       " at " + PlaceOf(walk, gather));
    } else {
      fix = UndoBefore(walk, gather, before ? before_shown : "the ESC");
    }
    ExtendCause(walk, text, false, std::move(fix), "");
    return;
  }
  const std::string text =
      " and " + shown + " is not seen as a cursor move: its letter is past the five bytes the converter looks at";
  const std::optional<std::string> rewritten = MoveInFiveBytes(*move);
  if (rewritten) {
    ExtendCause(walk, text, false, RewriteAt(walk, walk.SequenceStart, *move, *rewritten, ""), "");
  } else {
    ExtendCause(walk, text, false, std::nullopt, "write it so that its letter is among its first five bytes");
  }
}

// A sequence of the template's own drawing has ended at offset.
void NoteSequence(Walk& walk, const Drawn& drawn, std::uint64_t offset) {
  if (walk.PendingShift == 0) return;
  if (IsRelativeMove(drawn.Final) && !Between(walk.Screen, walk.Editor).None() && walk.CurrentCause != kNoCause) {
    NoteUnseenMove(walk, offset + 1);
  }
  if (MovesCursor(drawn.Final, walk.Editor.Parameters) && !IsRelativeMove(drawn.Final) &&
      walk.PlacedSince.Offset == kNowhere) {
    static_cast<DrawingPlace&>(walk.PlacedSince) = walk.SequenceStart;
    walk.PlacedSince.Shown =
        ShowBytes(walk.Template.subspan(walk.SequenceStart.Offset, offset + 1 - walk.SequenceStart.Offset));
  }
}

// A code the converter left as it stands because the sequence it gathered
// while a shift was pending took the code's "@": the caller sees the code.
bool ReportUnreplacedCode(Walk& walk, const DrawingPlace& gathered, std::uint64_t at, const Drawn& editor,
                          const Drawn& screen) {
  const std::uint64_t code_offset = at + 1;
  const std::uint8_t code = code_offset < walk.Template.size() ? walk.Template[code_offset] : kDosEndOfFile;
  const Replacement& replacement = walk.Caller->Codes[code];
  if (replacement.Length == 2 && replacement.Text[0] == '@' && replacement.Text[1] == code) return false;  // unlisted
  if (!editor.DrewCell) return false;
  const std::string sequence = ShowGathered(walk, gathered.Offset);
  const std::string shift = walk.GatheredNext ? walk.GatheredShift : PendingShiftText(walk, walk.PendingShift);
  std::string message = CodeName(code) + " is not replaced for " + walk.Caller->Name + ": " + sequence +
                        " is taken whole while " + shift + " is pending, so the caller sees " + CodeName(code);
  Problem problem{ProblemKind::kCodeNotReplaced, false, at << 2, 0, editor.At, "", 2, {}, {}};
  const std::optional<ControlSequence> taking = SequenceAt(walk.Template, gathered.Offset);
  const std::optional<std::string> padded = taking ? PaddedToFiveBytes(*taking) : std::nullopt;
  if (padded) {
    problem.Fix = RewriteAt(walk, gathered, *taking, *padded, ", so that the five bytes end before the code");
  } else {
    problem.Fix = UndoBefore(walk, gathered, taking ? ShowSequence(walk, *taking) : "the ESC");
  }
  problem.Message = message;
  if (walk.Options.KeepScreen && screen.DrewCell) {
    problem.ScreenCells.push_back(screen.At);
    const int next = screen.At.Row * kScreenColumns + screen.At.Column + 1;
    problem.ScreenCells.push_back({next / kScreenColumns, next % kScreenColumns});
  }
  AddProblem(walk, std::move(problem));
  return true;
}

void WalkArt(Walk& walk, const ScreenPiece& piece) {
  const bool gathered = piece.Length == 5 && piece.TemplateOffset < walk.Template.size() &&
                        walk.Template[piece.TemplateOffset] == kEscape && (walk.GatheredNext || walk.PendingShift != 0);
  const DrawingPlace gather{piece.TemplateOffset, walk.Page, walk.Editor.Cursor};
  if (gathered && !walk.GatheredNext) walk.LastGather = gather;
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const std::uint64_t offset = piece.TemplateOffset + k;
    const std::uint8_t byte = offset < walk.Template.size() ? walk.Template[offset] : kDosEndOfFile;
    if (offset < walk.Template.size() && WouldClear(walk.Editor, byte)) FinishPage(walk, false);
    const Drift before = Between(walk.Screen, walk.Editor);
    const bool blank_drawn = IsBlank(byte) && walk.Editor.State == SequenceState::kNone && !walk.Editor.Ended;
    const bool known_beneath = blank_drawn && KnownBlank(walk.Editor, walk.Editor.Cursor);
    const CellPosition cursor_before = walk.Editor.Cursor;
    const Drawn editor = FeedEditor(walk, offset);
    const Drawn screen = FeedScreen(walk, static_cast<std::uint32_t>(offset));
    const bool over_art = NoteOverwritten(walk, static_cast<std::uint32_t>(offset));
    if (editor.DrewCell) {
      if (blank_drawn) {
        NoteBlank(walk, offset, editor.At, known_beneath);
      } else {
        EndBlankRun(walk);
      }
      const std::int32_t slot = SlotOf(walk.Editor, editor.At.Row);
      if (static_cast<std::size_t>(slot) >= walk.ArtRows.size()) {
        if (slot >= 1024 && walk.ArtRows.capacity() < kMaxScreenRows) walk.ArtRows.reserve(kMaxScreenRows);
        walk.ArtRows.resize(static_cast<std::size_t>(slot) + 1);
      }
      ArtCell& art = walk.ArtRows[static_cast<std::size_t>(slot)][static_cast<std::size_t>(editor.At.Column)];
      Release(walk, art.Cause);
      const Cell& drawn = *CellAt(walk.Editor, editor.At);
      ArtClass art_class = ArtClass::kArt;
      if (ShowsNothing(byte, drawn.Colours)) {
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
    } else if (editor.EndedSequence ? editor.Final != 'm' : walk.Editor.State == SequenceState::kNone) {
      EndBlankRun(walk);  // a line end or a move: the run ends where it is
    }
    if (gathered && k >= 1 && byte == '@' && ReportUnreplacedCode(walk, gather, offset, editor, screen)) {
      // The "@" was drawn as art before it was known to be a code; the code's character follows.
      ArtRow& row = walk.ArtRows[static_cast<std::size_t>(SlotOf(walk.Editor, editor.At.Row))];
      row[static_cast<std::size_t>(editor.At.Column)].Class = ArtClass::kBlank;
      walk.UnreplacedEnd = offset + 2;
    }
    if (editor.EndedSequence) NoteSequence(walk, editor, offset);
    if (byte == '\r' && walk.PendingShift != 0 && walk.Editor.State == SequenceState::kNone &&
        walk.PlacedSince.Offset == kNowhere) {
      walk.PlacedSince = {{offset, walk.Page, cursor_before}, "the line end"};
    }
    const Drift after = Between(walk.Screen, walk.Editor);
    if (after.None()) {
      SetCurrentCause(walk, kNoCause);
      walk.WrapNoted = false;
    } else if (after.Rows != before.Rows && !walk.WrapNoted && walk.CurrentCause != kNoCause) {
      // Art after the value wraps the line: a cursor move in place of the blanks still mends it.
      ExtendCause(walk, ", and the line wraps past column 80", walk.Causes[walk.CurrentCause].NothingMovesBack,
                  std::nullopt, "");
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
  EndBlankRun(walk);
  const Drift before = Between(walk.Screen, walk.Editor);
  const std::uint32_t slot = NewValueSlot(walk);
  const std::uint32_t tag = kValueTag | slot;
  const DrawingPlace code_place{piece.TemplateOffset, walk.Page, walk.Editor.Cursor};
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
  const int shift_before = walk.PendingShift;
  walk.PendingShift = static_cast<std::int16_t>(walk.PendingShift + static_cast<int>(piece.Length) - 2);
  if (std::abs(shift_before) < 100 && std::abs(walk.PendingShift) >= 100 && walk.HundredFrom.Offset == kNowhere) {
    walk.HundredFrom = {code_place, ValueName(value)};
  }
  if (walk.PendingCount == 0) walk.PendingFrom = piece.TemplateOffset;
  if (walk.PendingNames.size() < kNamedCodes) walk.PendingNames.push_back({ValueName(value), walk.Page});
  ++walk.PendingCount;
  const Drift after = Between(walk.Screen, walk.Editor);
  // A row that an earlier wrap displaced keeps that wrap as its cause.
  if (after != before && before.Rows == 0) {
    Cause cause;
    cause.Text = ValueName(value) + " is " + std::to_string(piece.Length) + " wide";
    cause.NothingMovesBack = true;
    cause.Row = value.Editor.Row;
    cause.Origin = piece.TemplateOffset;
    cause.ValueColumn = value.InEditor ? value.Editor.Column : -1;
    cause.ValueWidth = static_cast<int>(piece.Length);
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

// What mends a shift undone after the cursor was placed anew: a relative
// move before the first placement, where it still undoes the shift right.
TemplateEdit MoveBeforePlacement(const Walk& walk) {
  const NamedPlace& place = walk.PlacedSince;
  const std::string move = FiveByteMove(1, 'C');
  return EditAt(walk, place, 0, move,
                "put " + ShowBytes(move) + " before " + place.Shown + " at " + PlaceOf(walk, place));
}

// A sequence with A to D among the five bytes from its ESC, which the
// converter takes for a cursor move: what mends it.
Cause MisreadCause(const Walk& walk, const ScreenPiece& piece, const std::optional<ControlSequence>& sequence,
                   const NamedPlace& here, const std::string& shift) {
  Cause cause;
  cause.Origin = piece.TemplateOffset;
  cause.Text = here.Shown + " is read as a cursor move, so " + shift + " is undone before it";
  const std::optional<std::string> padded = sequence ? PaddedToFiveBytes(*sequence) : std::nullopt;
  if (padded) {
    cause.Fix = RewriteAt(walk, here, *sequence, *padded, ", so that no A to D is among the five bytes from its ESC");
  } else {
    cause.Advice = "undo the shift with a cursor move before it, or keep A to D out of the five bytes from its ESC";
  }
  return cause;
}

void WalkRealignment(Walk& walk, const ScreenPiece& piece) {
  EndBlankRun(walk);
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
  const std::optional<ControlSequence> sequence = SequenceAt(walk.Template, piece.TemplateOffset);
  const bool misread = !sequence || !IsRelativeMove(sequence->Final);
  const std::string gathered = misread ? ShowGathered(walk, piece.TemplateOffset) : ShowSequence(walk, *sequence);
  const NamedPlace here{{piece.TemplateOffset, walk.Page, walk.Editor.Cursor}, gathered};
  const Drift after = Between(walk.Screen, walk.Editor);
  const std::string shift = PendingShiftText(walk, piece.Shift);
  Cause cause;
  cause.Origin = piece.TemplateOffset;
  std::uint32_t misread_named = kNoCause;
  if (after.None()) {
    SetCurrentCause(walk, kNoCause);
    walk.WrapNoted = false;
  } else if (before.Rows != 0) {
    // A wrap put the cursor on another row; undoing the shift cannot mend that.
  } else if (std::abs(piece.Shift) >= 100) {
    cause.Text = shift + " is undone by only " + written + " columns: just two digits of it are written";
    if (walk.PlacedSince.Offset != kNowhere) {
      cause.Fix = MoveBeforePlacement(walk);
    } else if (walk.HundredFrom.Offset != kNowhere) {
      const std::string pair = MoveThereAndBack(walk.HundredFrom.Cell.Column);
      cause.Fix = EditAt(walk, walk.HundredFrom, 0, pair,
                         "put " + ShowBytes(pair) + " before " + walk.HundredFrom.Shown +
                             ", so that less than 100 is pending at a cursor move");
    }
    StartCause(walk, std::move(cause));
  } else if (walk.PlacedSince.Offset != kNowhere) {
    cause.Text = shift + " is undone at " + gathered + ", after " + walk.PlacedSince.Shown + " at " +
                 PlaceOf(walk, walk.PlacedSince) + " had put the cursor in its place";
    cause.Fix = MoveBeforePlacement(walk);
    StartCause(walk, std::move(cause));
  } else if (misread) {
    StartCause(walk, MisreadCause(walk, piece, sequence, here, shift));
    misread_named = walk.CurrentCause;
  } else {
    cause.Text = shift + " is undone at " + gathered;
    StartCause(walk, std::move(cause));
  }
  if (misread) {
    // The values whose shift it undid are cut by what follows it: the misreading says why.
    std::uint32_t named = misread_named;
    for (std::uint32_t slot : walk.PendingValues) {
      if (slot >= walk.Values.size() || !walk.Values[slot].InUse || walk.Values[slot].Origin >= piece.TemplateOffset) {
        continue;
      }
      if (named == kNoCause) named = NewCause(walk, MisreadCause(walk, piece, sequence, here, shift));
      ValueSlot& value = walk.Values[slot];
      Release(walk, value.UndoneBy);
      value.UndoneBy = named;
      ++walk.Causes[named].References;
    }
  }
  walk.GatheredNext = true;
  walk.GatheredShift = shift;
  walk.PendingShift = 0;
  walk.PendingNames.clear();
  walk.PendingCount = 0;
  walk.PendingValues.clear();
  walk.PlacedSince = {};
  walk.HundredFrom = {};
  walk.LastGather = {};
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
  ConvertStreamTraced(reader, writer, caller.Codes, {}, trace);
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

std::string ShowScreen(const ScreenModel& screen, std::span<const CellPosition> problems,
                       std::span<const CellPosition> notes) {
  // A cell's mark: 0 none, 1 a note's, 2 a problem's.
  std::vector<std::uint8_t> marks(static_cast<std::size_t>(screen.Height) * kScreenColumns);
  const auto mark = [&](std::span<const CellPosition> cells, std::uint8_t kind) {
    for (const CellPosition& cell : cells) {
      if (cell.Row >= 0 && cell.Row < screen.Height && cell.Column >= 0 && cell.Column < kScreenColumns) {
        std::uint8_t& at =
            marks[static_cast<std::size_t>(cell.Row) * kScreenColumns + static_cast<std::size_t>(cell.Column)];
        at = std::max(at, kind);
      }
    }
  };
  mark(notes, 1);
  mark(problems, 2);
  const auto mark_at = [&](int row, int column) {
    return marks[static_cast<std::size_t>(row) * kScreenColumns + static_cast<std::size_t>(column)];
  };
  static const ScreenRow kEmptyRow{};
  std::string text;
  for (int row = 0; row < screen.Height; ++row) {
    const std::int32_t slot = SlotOf(screen, row);
    const ScreenRow& cells = slot < 0 ? kEmptyRow : screen.Slots[static_cast<std::size_t>(slot)];
    int last = kScreenColumns - 1;
    while (last >= 0 && cells[static_cast<std::size_t>(last)].Writer == kNoWriter && mark_at(row, last) == 0) --last;
    std::string colours;  // the SGR in force on this row
    for (int column = 0; column <= last; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(column)];
      Attributes shown = cell.Colours;
      const std::uint8_t kind = mark_at(row, column);
      if (kind == 2) shown.Reverse = !shown.Reverse;
      std::string wanted = ColourSequence(shown);
      if (kind == 1) wanted.insert(wanted.size() - 1, ";4");  // underlined
      if (wanted != colours) text += colours = wanted;
      AppendUtf8(text, Cp437ToUnicode(cell.Byte));
    }
    text += "\x1b[0m\n";
  }
  return text;
}

}  // namespace zantobel
