// The problems of a page of the template, once both drawings of it are
// made: art out of place or drawn over, one line for each cause, and the
// values cut; each with the fix that mends it, or the advice.
#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "base/cp437.h"
#include "check/walk.h"

namespace zantobel {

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

std::string CodeName(std::uint8_t code) {
  std::string name = "@";
  AppendUtf8(name, Cp437ToUnicode(code));
  return name;
}

std::string PlaceOf(CellPosition cell) { return std::to_string(cell.Row + 1) + ":" + std::to_string(cell.Column + 1); }

std::string PlaceOf(const Walk& walk, const DrawingPlace& place) {
  return PlaceOf(place.Cell) + (place.Page == walk.Page ? "" : " on page " + std::to_string(place.Page + 1));
}

std::string ValueName(const ValueSlot& value) {
  return CodeName(value.Code) + (value.InEditor ? " at " + PlaceOf(value.Editor) : "");
}

std::string ShowSequence(const Walk& walk, const ControlSequence& sequence) {
  return ShowBytes(walk.Template.subspan(sequence.Start, sequence.End - sequence.Start));
}

void Release(Walk& walk, std::uint32_t cause) {
  if (cause == kNoCause) return;
  Cause& entry = walk.Causes[cause];
  if (--entry.References == 0) {
    entry = Cause{};
    walk.FreeCauses.push_back(cause);
  }
}

void AddProblem(Walk& walk, Problem problem) {
  if (walk.PageProblems.size() >= 2 * kMostProblems) {
    walk.Check->MoreProblems = true;
    return;
  }
  problem.Page = walk.Page;
  walk.PageProblems.push_back(std::move(problem));
}

namespace {

// What the report says of a cell of art: its character, or a coloured blank.
std::string Subject(std::uint8_t byte, const Attributes& colours) {
  if (IsBlank(byte)) return "a blank on " + ColourName(colours.Reverse ? colours.Foreground : colours.Background);
  return Quoted(byte);
}

// What erased or drew over a cell of art on the caller's screen, from the cell's writer: " by ..." or nothing.
std::string DrawnOverBy(const Walk& walk, const Cell& shown) {
  if (shown.Writer == kNoWriter) return "";
  if ((shown.Writer & kValueTag) != 0) {
    const std::uint32_t slot = shown.Writer & ~kValueTag;
    if (slot < walk.Values.size() && walk.Values[slot].InUse) {
      return " by the value of " + ValueName(walk.Values[slot]);
    }
    return "";
  }
  const std::uint64_t offset = shown.Writer;
  if (offset >= walk.Template.size()) return "";
  const std::uint8_t byte = walk.Template[offset];
  if (shown.Byte == ' ' && (byte == 'K' || byte == 'J')) {
    const std::optional<ControlSequence> erase = SequenceEndingAt(walk.Template, offset + 1);
    if (erase) return " by the erase " + ShowSequence(walk, *erase);
  }
  return " by " + Quoted(byte);
}

// What is wrong with art in one cell.
enum class ArtFault : std::uint8_t {
  kMoved,           // art in another cell
  kFlows,           // flowing text that moves with its value: a note
  kFlowsPastEnd,    // flowing text that wraps past column 80
  kFlowsOverArt,    // flowing text that lands on art
  kFlowsDrawnOver,  // flowing text that something covers
  kDrawnOver,       // art in its cell, covered by what came after
  kNotDrawn,        // art the caller's screen never shows
};

// The cells of one line of the report.
struct ArtGroup {
  ArtFault Fault = ArtFault::kMoved;
  std::uint64_t Origin = 0;
  // The cell the line names: the first that moves, else the first drawn over.
  bool Named = false;
  bool NamedMoves = false;
  CellPosition At;
  std::uint8_t Byte = 0;
  Attributes Colours;
  std::uint32_t Offset = 0;
  Drift Moved;
  std::uint32_t Cause = kNoCause;
  std::string DrawnOverBy;
  std::uint32_t Drawer = kNoWriter;  // the value or art that covers the named cell
  std::size_t MovedCells = 0;
  std::size_t CoveredCells = 0;
  int Rows = 0;
  int LastRow = -1;
  int LastTextColumn = -1;  // flowing text: its last cell on the row
  int Severity = 0;
  std::vector<std::uint32_t> CauseRowArt;  // the moved art of the cause's own row, for a fix
  std::vector<CellPosition> CauseRowCells;
  std::vector<CellPosition> ScreenCells;
};

// The end of a line: how many more characters it is about.
std::string CountsOf(const ArtGroup& group) {
  const std::size_t named = group.Named ? 1 : 0;
  const std::size_t covered = group.NamedMoves ? group.CoveredCells : 0;
  const std::size_t more = group.MovedCells + group.CoveredCells - named - covered;
  std::vector<std::string> parts;
  if (more > 0) {
    parts.push_back("and " + Counted(more, "more character") +
                    (group.Rows > 1 ? ", on " + std::to_string(group.Rows) + " rows in all" : " of this row"));
  }
  if (covered > 0) {
    parts.push_back(std::string(group.MovedCells > 1 ? "they draw" : "it draws") + " over " +
                    Counted(covered, "character") + " of art");
  }
  if (parts.empty()) return "";
  return " (" + parts[0] + (parts.size() > 1 ? "; " + parts[1] : "") + ")";
}

void ReportGroup(Walk& walk, const ArtGroup& group) {
  const std::string& caller = walk.Caller->Name;
  const Cause* cause = group.Cause == kNoCause ? nullptr : &walk.Causes[group.Cause];
  std::string message;
  std::string advice;
  std::optional<TemplateEdit> fix;
  const std::string subject = Subject(group.Byte, group.Colours);
  if (group.Fault == ArtFault::kNotDrawn) {
    message = group.Moved.Rows > 0 ? subject + " moves below row " + std::to_string(kMaxScreenRows) + " for " + caller +
                                         ", past the rows the check follows"
                                   : subject + " is not drawn for " + caller + ": the screen ends before it";
  } else if (group.NamedMoves) {
    message = subject + " moves " + DescribeMove(group.Moved) + " for " + caller;
    if (cause != nullptr) message += ": " + cause->Text;
    switch (group.Fault) {
      case ArtFault::kFlows:
        message += ", and the text after it flows with it";
        break;
      case ArtFault::kFlowsPastEnd:
        message += ", and the text after it flows with it past column 80";
        if (cause != nullptr && cause->ValueColumn >= 0 && group.LastTextColumn >= 0) {
          advice = "room " + std::to_string(group.LastTextColumn - cause->ValueColumn - 1 + cause->ValueWidth) +
                   " needed here, " + std::to_string(kScreenColumns - cause->ValueColumn) + " given";
        }
        break;
      case ArtFault::kFlowsOverArt:
        message += ", and the text after it flows with it over art";
        break;
      case ArtFault::kFlowsDrawnOver:
        message += ", and the text after it flows with it, where it is drawn over";
        break;
      default:
        // A cursor move mends art of the cause's own row; the rows a wrap pushes down follow it.
        if (cause != nullptr && cause->NothingMovesBack && group.At.Row == cause->Row) {
          message += " and nothing moves the cursor back before it";
          advice = MendByCursorMove(walk, group.CauseRowArt, group.CauseRowCells, group.At.Column, *cause, fix);
        } else if (cause != nullptr) {
          fix = cause->Fix;
          advice = cause->Advice;
        }
        break;
    }
  } else {
    message = subject + " is drawn over" + group.DrawnOverBy + " for " + caller;
    if (cause != nullptr) {
      // Covered by art that its cause moved there.
      message += ": " + cause->Text;
      fix = cause->Fix;
      advice = cause->Advice;
    } else if ((group.Drawer & kValueTag) != 0 && (group.Drawer & ~kValueTag) < walk.Values.size()) {
      const ValueSlot& value = walk.Values[group.Drawer & ~kValueTag];
      const BlankRun* run = RunHolding(walk, group.Offset);
      if (run != nullptr && !ShowsNothing(group.Byte, run->Colours)) {
        advice = MendBar(walk, *run, fix);
      } else if (value.InUse && value.Drawn && value.First.Row == group.At.Row) {
        advice = "room " + std::to_string(value.Cells) + " needed here, " +
                 std::to_string(group.At.Column - value.First.Column) + " given";
      }
    }
  }
  message += CountsOf(group);
  if (!advice.empty()) message += "; " + advice;
  const bool note = group.Fault == ArtFault::kFlows;
  // Art drawn over hits a caller the harder the more of it is covered.
  const int severity = group.NamedMoves ? group.Severity : static_cast<int>(group.CoveredCells);
  Problem problem{ProblemKind::kArtOutOfPlace, note, group.Origin, 0, group.At, message, severity, {}, fix};
  if (walk.Options.KeepScreen) problem.ScreenCells = group.ScreenCells;
  AddProblem(walk, std::move(problem));
}

// What is wrong with art that landed on another cell of the caller's screen.
ArtFault MovedFault(const Walk& walk, const ArtCell& art, CellPosition at) {
  if (art.Class != ArtClass::kText) return ArtFault::kMoved;
  const CellPosition screen{art.ScreenCell / kScreenColumns, art.ScreenCell % kScreenColumns};
  if (screen.Row != at.Row) return ArtFault::kFlowsPastEnd;
  const Cell* shown = CellAt(walk.Screen, screen);
  if (shown == nullptr || shown->Writer != art.Offset) return ArtFault::kFlowsDrawnOver;
  return art.DrewOverArt ? ArtFault::kFlowsOverArt : ArtFault::kFlows;
}

// The key of art moved by a cause, or moved without one on row.
std::uint64_t MovedKey(const Cause* cause, int row) {
  return cause != nullptr ? cause->Origin : (std::uint64_t{1} << 60 | static_cast<std::uint64_t>(row));
}

// Compares the art of the page in both drawings: one problem for each
// cause, at its first character.
void ReportArt(Walk& walk) {
  std::vector<std::size_t> slots(walk.Editor.Slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i] = i;
  std::sort(slots.begin(), slots.end(),
            [&](std::size_t a, std::size_t b) { return walk.Editor.SlotRows[a] < walk.Editor.SlotRows[b]; });
  // The line of each piece of art that moved, and its cause: what it covers goes on the same line.
  // Made when art drawn over is first met: most pages have none.
  std::unordered_map<std::uint32_t, std::pair<std::uint64_t, std::uint32_t>> line_of_moved;
  bool lines_known = false;
  const auto line_of = [&](std::uint32_t offset) {
    if (!lines_known) {
      lines_known = true;
      for (std::size_t slot = 0; slot < walk.ArtRows.size() && slot < walk.Editor.Slots.size(); ++slot) {
        for (int column = 0; column < kScreenColumns; ++column) {
          const ArtCell& art = walk.ArtRows[slot][static_cast<std::size_t>(column)];
          if (art.Offset == kNoWriter || art.Cause == kNoCause || art.ScreenCell < 0) continue;
          const CellPosition at{walk.Editor.SlotRows[slot], column};
          const std::uint64_t key =
              MovedKey(&walk.Causes[art.Cause], at.Row) << 3 | static_cast<std::uint64_t>(MovedFault(walk, art, at));
          line_of_moved.emplace(art.Offset, std::pair{key, art.Cause});
        }
      }
    }
    return line_of_moved.find(offset);
  };
  std::unordered_map<std::uint64_t, std::size_t> keys;
  std::vector<ArtGroup> groups;
  groups.reserve(16);
  for (std::size_t slot : slots) {
    if (slot >= walk.ArtRows.size()) continue;
    const int row = walk.Editor.SlotRows[slot];
    for (int column = 0; column < kScreenColumns; ++column) {
      const Cell& drawn = walk.Editor.Slots[slot][static_cast<std::size_t>(column)];
      const ArtCell& art = walk.ArtRows[slot][static_cast<std::size_t>(column)];
      if (art.Offset == kNoWriter || drawn.Writer != art.Offset || art.Class == ArtClass::kBlank) continue;
      const CellPosition at{row, column};
      const CellPosition screen{art.ScreenCell / kScreenColumns, art.ScreenCell % kScreenColumns};
      const Cell* shown = art.ScreenCell < 0 ? nullptr : CellAt(walk.Screen, screen);
      const bool still_there = shown != nullptr && shown->Writer == art.Offset;
      if (still_there && screen == at) continue;  // in its place: most art is
      ArtFault fault;
      std::uint64_t key;
      std::uint64_t origin;
      std::uint32_t cause_index = kNoCause;
      bool moves = true;
      Drift moved{screen.Row - at.Row, screen.Column - at.Column};
      int severity;
      std::string drawn_over_by;
      std::uint32_t drawer = kNoWriter;
      if (art.ScreenCell < 0) {
        fault = ArtFault::kNotDrawn;
        key = origin = 2;
        moved = {art.ScreenCell == kBelowLastRow ? 1 : 0, 0};
        severity = kMaxScreenRows * kScreenColumns;
      } else if (screen != at) {
        cause_index = art.Cause;
        const Cause* cause = cause_index == kNoCause ? nullptr : &walk.Causes[cause_index];
        fault = MovedFault(walk, art, at);
        key = origin = MovedKey(cause, row) << 3 | static_cast<std::uint64_t>(fault);
        // How many cells along the screen it moves: a wrap to the next row moves it a few, not a row's worth.
        severity = std::abs(moved.Rows * kScreenColumns + moved.Columns);
      } else if (!still_there) {
        moves = false;
        severity = 1;
        fault = ArtFault::kDrawnOver;
        drawn_over_by = shown != nullptr ? DrawnOverBy(walk, *shown) : "";
        drawer = shown != nullptr ? shown->Writer : kNoWriter;
        const auto moved_by = drawer == kNoWriter || (drawer & kValueTag) != 0 ? line_of_moved.end() : line_of(drawer);
        if (moved_by != line_of_moved.end()) {
          // Art that a cause moved covers it: one line with what that cause moves.
          key = origin = moved_by->second.first;
          cause_index = moved_by->second.second;
        } else if ((drawer & kValueTag) != 0 && (drawer & ~kValueTag) < walk.Values.size() &&
                   walk.Values[drawer & ~kValueTag].InUse) {
          key = origin =
              std::uint64_t{walk.Values[drawer & ~kValueTag].Origin} << 3 | static_cast<std::uint64_t>(fault);
        } else {
          // Named across callers by the first character it covers.
          key = (drawer != kNoWriter ? std::uint64_t{drawer & ~kValueTag} : art.Offset) << 3 |
                static_cast<std::uint64_t>(fault);
          origin = std::uint64_t{art.Offset} << 3 | static_cast<std::uint64_t>(fault);
        }
      } else {
        continue;
      }
      const auto [entry, first] = keys.try_emplace(key, groups.size());
      if (first) {
        groups.emplace_back();
        groups.back().Fault = fault;
        groups.back().Origin = origin;
      }
      ArtGroup& group = groups[entry->second];
      if (!group.Named || (moves && !group.NamedMoves)) {
        // The first cell that moves names the line; a cell drawn over only until one does.
        group.Named = true;
        group.NamedMoves = moves;
        group.At = at;
        group.Byte = walk.Template[art.Offset];
        group.Colours = drawn.Colours;
        group.Offset = art.Offset;
        group.Moved = moved;
        group.DrawnOverBy = drawn_over_by;
        group.Drawer = drawer;
        if (cause_index != kNoCause) group.Cause = cause_index;
      }
      if (group.Cause == kNoCause) group.Cause = cause_index;
      if (moves) {
        ++group.MovedCells;
      } else {
        ++group.CoveredCells;
      }
      if (row != group.LastRow) ++group.Rows;
      group.LastRow = row;
      group.Severity = std::max(group.Severity, severity);
      if (fault == ArtFault::kFlowsPastEnd) group.LastTextColumn = std::max(group.LastTextColumn, column);
      const Cause* cause = group.Cause == kNoCause ? nullptr : &walk.Causes[group.Cause];
      if (moves && fault == ArtFault::kMoved && cause != nullptr && cause->NothingMovesBack && row == cause->Row) {
        group.CauseRowArt.push_back(art.Offset);
        group.CauseRowCells.push_back(at);
      }
      if (walk.Options.KeepScreen && art.ScreenCell >= 0) group.ScreenCells.push_back(screen);
    }
  }
  for (const ArtGroup& group : groups) ReportGroup(walk, group);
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

}  // namespace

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
    std::optional<TemplateEdit> fix;
    const std::string name = CodeName(value.Code);
    if (!value.Lost) {
      message = name + " wraps past column 80 for " + walk.Caller->Name + ": " + rooms;
    } else if (value.UndoneBy != kNoCause) {
      const Cause& undone = walk.Causes[value.UndoneBy];
      message = name + " is cut for " + walk.Caller->Name + ": " + rooms + ", because " + undone.Text;
      fix = undone.Fix;
      if (!undone.Advice.empty()) message += "; " + undone.Advice;
    } else {
      message = name + " is cut for " + walk.Caller->Name + ": " + rooms;
    }
    Problem problem{ProblemKind::kValueCut,
                    false,
                    std::uint64_t{value.Origin} << 2,
                    0,
                    value.Editor,
                    message,
                    needed - room,
                    {},
                    fix};
    if (walk.Options.KeepScreen) {
      // The cells that still show the value: what is left of it.
      for (int k = 0; k < needed; ++k) {
        const int cell = value.First.Row * kScreenColumns + value.First.Column + k;
        const CellPosition at{cell / kScreenColumns, cell % kScreenColumns};
        const Cell* shown = CellAt(walk.Screen, at);
        if (shown != nullptr && shown->Writer == tag) problem.ScreenCells.push_back(at);
      }
      if (problem.ScreenCells.empty()) problem.ScreenCells.push_back(value.First);
    }
    AddProblem(walk, std::move(problem));
  }
  Release(walk, value.Cause);
  Release(walk, value.UndoneBy);
  value = ValueSlot{};
  walk.FreeValues.push_back(slot);
}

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
  walk.BlankRuns.clear();
  walk.BlankRunOpen = false;
  // A clear before anything is drawn (most art starts with one) starts no page of its own.
  if (!walk.Editor.Slots.empty() || !walk.Screen.Slots.empty()) ++walk.Page;
}

}  // namespace zantobel
