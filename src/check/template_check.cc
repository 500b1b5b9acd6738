#include "check/template_check.h"

#include <algorithm>
#include <map>
#include <optional>

#include "console/cp437.h"
#include "template/template_converter.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kEscape = 0x1B;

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

std::string Counted(int count, const char* one) { return std::to_string(count) + " " + one + (count == 1 ? "" : "s"); }

// "7 columns right", "1 row down and 9 columns left".
std::string DescribeMove(Drift drift) {
  std::string rows, columns;
  if (drift.Rows != 0) rows = Counted(std::abs(drift.Rows), "row") + (drift.Rows > 0 ? " down" : " up");
  if (drift.Columns != 0) {
    columns = Counted(std::abs(drift.Columns), "column") + (drift.Columns > 0 ? " right" : " left");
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

// When the template holds a cursor move (ESC [ parameters A to D) at
// offset, the offset just past it; else 0.
std::uint64_t CursorMoveEnd(std::span<const std::uint8_t> bytes, std::uint64_t offset) {
  if (offset + 1 >= bytes.size() || bytes[offset] != kEscape || bytes[offset + 1] != '[') return 0;
  for (std::uint64_t i = offset + 2; i < bytes.size(); ++i) {
    if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return IsRelativeMove(static_cast<char>(bytes[i])) ? i + 1 : 0;
    if (bytes[i] < 0x20 || bytes[i] > 0x3F) return 0;
  }
  return 0;
}

std::string CodeName(std::uint8_t code) {
  std::string name = "@";
  AppendUtf8(name, Cp437ToUnicode(code));
  return name;
}

// "@N", "@N and @R", "@R, @R and @3".
std::string ListOf(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) list += i + 1 == names.size() ? " and " : ", ";
    list += names[i];
  }
  return list;
}

bool IsBlank(std::uint8_t byte) { return byte == ' ' || byte == 0x00 || byte == 0xFF; }

// One character of the art: where the template's drawing has it and where the caller's screen does.
struct ArtDrawing {
  std::uint64_t TemplateOffset;
  std::uint8_t Byte;
  CellPosition Editor;
  bool OnScreen;
  CellPosition Screen;
  std::uint32_t ScreenTag;
  std::string Cause;  // why the cursor was off when it was drawn
};

// One code's value on the caller's screen.
struct ValueDrawing {
  std::string Name;  // "@N", as the template writes it
  bool InEditor = false;
  CellPosition Editor;  // the cell of its "@" in the template's drawing
  std::size_t Width = 0;
  std::vector<CellPosition> Cells;
  std::vector<std::uint32_t> Tags;
  std::string UndoneAt;  // the sequence read as a cursor move before which its shift was undone
};

// Both drawings as they are made, piece by piece of the conversion. The
// editor's cells are tagged with template offsets, the screen's with the
// offsets of the screen's bytes.
struct Walk {
  std::span<const std::uint8_t> Template;
  std::span<const std::uint8_t> Output;
  ScreenModel Editor;
  ScreenModel Screen;
  std::size_t OutputIndex = 0;
  std::vector<PieceKind> OutputKind;     // for every screen byte, what wrote it
  std::vector<std::size_t> OutputValue;  // and for a value's byte, which value
  std::vector<ArtDrawing> Art;
  std::vector<ValueDrawing> Values;

  // Why the cursors are apart; empty while they are not.
  std::string Cause;
  bool ValueNotUndone = false;  // the cause is a value that nothing has moved back since
  bool WrapNoted = false;
  // The converter's pending shift, followed from the pieces, for the messages.
  int PendingShift = 0;
  std::vector<std::string> PendingCodes;
  std::size_t PendingValuesStart = 0;
  std::string PlacedSince;  // a sequence that placed the cursor while the shift was pending
  std::uint64_t SequenceStart = 0;
};

Drawn FeedEditor(Walk& walk, std::uint64_t offset) {
  if (offset >= walk.Template.size()) return {};
  if (walk.Template[offset] == kEscape) walk.SequenceStart = offset;
  return Feed(walk.Editor, walk.Template[offset], static_cast<std::uint32_t>(offset));
}

Drawn FeedScreen(Walk& walk, PieceKind kind, std::size_t value) {
  const std::size_t index = walk.OutputIndex++;
  walk.OutputKind[index] = kind;
  walk.OutputValue[index] = value;
  return Feed(walk.Screen, walk.Output[index], static_cast<std::uint32_t>(index));
}

std::string CauseFor(const Walk& walk, std::uint8_t byte) {
  if (walk.Cause.empty()) return {};
  return walk.ValueNotUndone ? walk.Cause + " and nothing moves the cursor back before the " + Quoted(byte)
                             : walk.Cause;
}

// A sequence of the template's own drawing has ended at offset.
void NoteSequence(Walk& walk, const Drawn& drawn, std::uint64_t offset) {
  if (walk.PendingShift == 0) return;
  const std::string sequence = ShowSequence(walk.Template.subspan(walk.SequenceStart, offset + 1 - walk.SequenceStart));
  if (IsRelativeMove(drawn.Final) && !Between(walk.Screen, walk.Editor).None()) {
    walk.Cause +=
        " and " + sequence + " is not seen as a cursor move: its letter is past the five bytes the converter looks at";
    walk.ValueNotUndone = false;
  }
  const bool places = drawn.Final == 'H' || drawn.Final == 'f' || drawn.Final == 'u' ||
                      (drawn.Final == 'J' && walk.Editor.Parameters == "2");
  if (places) walk.PlacedSince = sequence;
}

void WalkArt(Walk& walk, const ScreenPiece& piece) {
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const std::uint64_t offset = piece.TemplateOffset + k;
    const Drift before = Between(walk.Screen, walk.Editor);
    const Drawn editor = FeedEditor(walk, offset);
    const std::uint32_t tag = static_cast<std::uint32_t>(walk.OutputIndex);
    const Drawn screen = FeedScreen(walk, PieceKind::kArt, 0);
    if (editor.DrewCell) {
      const std::uint8_t byte = walk.Template[offset];
      walk.Art.push_back({offset, byte, editor.At, screen.DrewCell, screen.At, tag, CauseFor(walk, byte)});
    }
    if (editor.EndedSequence) NoteSequence(walk, editor, offset);
    if (offset < walk.Template.size() && walk.Template[offset] == '\r' && walk.PendingShift != 0 &&
        walk.Editor.State == SequenceState::kNone) {
      walk.PlacedSince = "a line end";
    }
    const Drift after = Between(walk.Screen, walk.Editor);
    if (after.None()) {
      walk.Cause.clear();
      walk.ValueNotUndone = false;
      walk.WrapNoted = false;
    } else if (after.Rows != before.Rows && !walk.WrapNoted && !walk.Cause.empty()) {
      walk.Cause += ", and the line wraps past column 80";
      walk.WrapNoted = true;
    }
  }
}

void WalkValue(Walk& walk, const ScreenPiece& piece) {
  const Drift before = Between(walk.Screen, walk.Editor);
  ValueDrawing value;
  const std::uint64_t code = piece.TemplateOffset + 1;
  value.Name = CodeName(code < walk.Template.size() ? walk.Template[code] : 0x1A);
  const Drawn at = FeedEditor(walk, piece.TemplateOffset);
  FeedEditor(walk, code);
  value.InEditor = at.DrewCell;
  value.Editor = at.At;
  value.Width = piece.Length;
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const auto tag = static_cast<std::uint32_t>(walk.OutputIndex);
    const Drawn drawn = FeedScreen(walk, PieceKind::kValue, walk.Values.size());
    if (drawn.DrewCell) {
      value.Cells.push_back(drawn.At);
      value.Tags.push_back(tag);
    }
  }
  walk.PendingShift += static_cast<int>(piece.Length) - 2;
  walk.PendingCodes.push_back(value.Name);
  const Drift after = Between(walk.Screen, walk.Editor);
  // A row that an earlier wrap displaced keeps that wrap as its cause.
  if (after != before && before.Rows == 0) {
    walk.Cause = value.Name + " is " + std::to_string(value.Width) + " wide";
    walk.ValueNotUndone = true;
    walk.WrapNoted = after.Rows != before.Rows;
    if (walk.WrapNoted) walk.Cause += " and wraps past column 80";
  }
  walk.Values.push_back(std::move(value));
}

void WalkRealignment(Walk& walk, const ScreenPiece& piece) {
  const Drift before = Between(walk.Screen, walk.Editor);
  std::string written;
  for (std::size_t k = 0; k < piece.Length; ++k) {
    const std::uint8_t byte = walk.Output[walk.OutputIndex];
    if (byte >= '0' && byte <= '9') written += static_cast<char>(byte);
    FeedScreen(walk, PieceKind::kRealignment, 0);
  }
  // The sequence as the report names it: a real move whole, a misread one as
  // the five bytes the converter looks at.
  const std::uint64_t move_end = CursorMoveEnd(walk.Template, piece.TemplateOffset);
  const bool misread = move_end == 0;
  const std::uint64_t start = std::min<std::uint64_t>(piece.TemplateOffset, walk.Template.size());
  const std::uint64_t end =
      misread ? std::min<std::uint64_t>(piece.TemplateOffset + 5, walk.Template.size()) : move_end;
  const std::string gathered = ShowSequence(walk.Template.subspan(start, end - start));
  if (misread) {
    for (std::size_t i = walk.PendingValuesStart; i < walk.Values.size(); ++i) walk.Values[i].UndoneAt = gathered;
  }
  const Drift after = Between(walk.Screen, walk.Editor);
  const std::string shift = "the shift of " + std::to_string(piece.Shift) + " that " + ListOf(walk.PendingCodes) +
                            (walk.PendingCodes.size() == 1 ? " makes" : " make");
  if (after.None()) {
    walk.Cause.clear();
    walk.WrapNoted = false;
  } else if (before.Rows != 0) {
    // A wrap put the cursor on another row; undoing the shift cannot mend that.
  } else if (std::abs(piece.Shift) >= 100) {
    walk.Cause = shift + " is undone by only " + written + " columns: just two digits of it are written";
  } else if (before.None() && !walk.PlacedSince.empty()) {
    walk.Cause =
        shift + " is undone at " + gathered + ", after " + walk.PlacedSince + " had put the cursor in its place";
  } else if (misread) {
    walk.Cause = gathered + " is read as a cursor move, so " + shift + " is undone before it";
  } else {
    walk.Cause = shift + " is undone at " + gathered;
  }
  walk.ValueNotUndone = false;
  walk.PendingShift = 0;
  walk.PendingCodes.clear();
  walk.PendingValuesStart = walk.Values.size();
  walk.PlacedSince.clear();
}

void ReportArt(const Walk& walk, const CheckedCaller& caller, std::vector<Problem>& problems) {
  std::map<int, std::pair<std::size_t, int>> first_of_row;  // row -> problem index, characters after it
  for (const ArtDrawing& art : walk.Art) {
    if (IsBlank(art.Byte)) continue;
    const Cell* drawn = CellAt(walk.Editor, art.Editor);
    if (drawn == nullptr || drawn->Writer != art.TemplateOffset) continue;  // not seen in the template either
    std::string message;
    if (!art.OnScreen) {
      message = Quoted(art.Byte) + " is not drawn for " + caller.Name + ": the screen ends before it";
    } else if (art.Screen != art.Editor) {
      const Drift moved{art.Screen.Row - art.Editor.Row, art.Screen.Column - art.Editor.Column};
      message = Quoted(art.Byte) + " moves " + DescribeMove(moved) + " for " + caller.Name;
      if (!art.Cause.empty()) message += ": " + art.Cause;
    } else if (const Cell* shown = CellAt(walk.Screen, art.Screen);
               shown == nullptr || shown->Writer != art.ScreenTag) {
      message = Quoted(art.Byte) + " is drawn over";
      if (shown != nullptr && shown->Writer != kNoWriter && walk.OutputKind[shown->Writer] == PieceKind::kValue) {
        message += " by " + walk.Values[walk.OutputValue[shown->Writer]].Name + "'s value";
      }
      message += " for " + caller.Name;
    } else {
      continue;
    }
    const auto [entry, first] = first_of_row.try_emplace(art.Editor.Row, problems.size(), 0);
    if (first) {
      const int severity = art.OnScreen ? std::abs(art.Screen.Row - art.Editor.Row) * kScreenColumns +
                                              std::abs(art.Screen.Column - art.Editor.Column)
                                        : kMaxScreenRows * kScreenColumns;
      problems.push_back({ProblemKind::kArtOutOfPlace, art.Editor, message, {art.Screen}, severity});
    } else {
      ++entry->second.second;
      if (art.OnScreen) problems[entry->second.first].ScreenCells.push_back(art.Screen);
    }
  }
  for (const auto& [row, entry] : first_of_row) {
    if (entry.second > 0) {
      problems[entry.first].Message += " (and " + Counted(entry.second, "more character") + " of this row)";
    }
  }
}

void ReportValues(const Walk& walk, const CheckedCaller& caller, std::vector<Problem>& problems) {
  for (const ValueDrawing& value : walk.Values) {
    if (value.Cells.empty() || !value.InEditor) continue;
    const CellPosition start = value.Cells.front();
    bool wrapped = false;
    std::vector<CellPosition> lost;
    for (std::size_t i = 0; i < value.Cells.size(); ++i) {
      wrapped |= value.Cells[i].Row != start.Row;
      const Cell* cell = CellAt(walk.Screen, value.Cells[i]);
      if (cell == nullptr || cell->Writer != value.Tags[i]) lost.push_back(value.Cells[i]);
    }
    if (!wrapped && lost.empty()) continue;
    // The room: the cells from the value's first up to the first one of its
    // row that anything after the value draws on, or to the row's end.
    int room = kScreenColumns - start.Column;
    for (int column = start.Column; column < kScreenColumns; ++column) {
      const Cell* cell = CellAt(walk.Screen, {start.Row, column});
      if (cell != nullptr && cell->Writer != kNoWriter && cell->Writer > value.Tags.back()) {
        room = column - start.Column;
        break;
      }
    }
    std::string message = value.Name + " is " + std::to_string(value.Width) + " wide for " + caller.Name + ", room " +
                          std::to_string(room);
    if (!lost.empty() && !value.UndoneAt.empty()) {
      message += ": " + value.UndoneAt + " is read as a cursor move, so the shift is undone before it";
    } else if (lost.empty()) {
      message += ": it wraps past column 80";
    }
    if (lost.empty()) {
      for (const CellPosition& cell : value.Cells) {
        if (cell.Row != start.Row) lost.push_back(cell);
      }
    }
    problems.push_back({ProblemKind::kValueCut, value.Editor, message, lost, static_cast<int>(value.Width) - room});
  }
}

}  // namespace

CallerCheck CheckTemplate(std::span<const std::uint8_t> template_bytes, const CheckedCaller& caller) {
  std::vector<std::uint8_t> output;
  TemplateReader reader = MakeMemoryReader(template_bytes);
  BufferedWriter writer = MakeMemoryWriter(output);
  ConversionTrace trace;
  ConvertStream(reader, writer, caller.Codes, {}, &trace);

  Walk walk;
  walk.Template = template_bytes;
  walk.Output = output;
  walk.OutputKind.resize(output.size());
  walk.OutputValue.resize(output.size());
  for (const ScreenPiece& piece : trace.Pieces) {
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

  CallerCheck check;
  ReportArt(walk, caller, check.Problems);
  ReportValues(walk, caller, check.Problems);
  std::sort(check.Problems.begin(), check.Problems.end(), [](const Problem& a, const Problem& b) {
    return std::tie(a.Cell.Row, a.Cell.Column, a.Kind) < std::tie(b.Cell.Row, b.Cell.Column, b.Kind);
  });
  check.Screen = std::move(walk.Screen);
  return check;
}

std::string ShowScreen(const ScreenModel& screen, std::span<const CellPosition> marked) {
  // The PC colours in ANSI order: PC 1 is blue, ANSI 1 red.
  static constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string text;
  for (int row = 0; row < static_cast<int>(screen.Rows.size()); ++row) {
    const ScreenRow& cells = screen.Rows[static_cast<std::size_t>(row)];
    int last = kScreenColumns - 1;
    while (last >= 0 && cells[static_cast<std::size_t>(last)].Writer == kNoWriter &&
           std::find(marked.begin(), marked.end(), CellPosition{row, last}) == marked.end()) {
      --last;
    }
    std::string colours;  // the SGR in force on this row
    for (int column = 0; column <= last; ++column) {
      const Cell& cell = cells[static_cast<std::size_t>(column)];
      const bool mark = std::find(marked.begin(), marked.end(), CellPosition{row, column}) != marked.end();
      std::string wanted = "\x1b[0;";
      if (cell.Colours.Bold) wanted += "1;";
      if (cell.Colours.Blink) wanted += "5;";
      if (mark) wanted += "7;";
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
