// The hints that mend art out of place with a change of its blanks: a
// cursor move in place of them, or an erase that paints a coloured bar.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/walk.h"

namespace zantobel {

// A run of blanks that holds the blank at offset, or nullptr.
const BlankRun* RunHolding(const Walk& walk, std::uint64_t offset) {
  const auto after = std::upper_bound(walk.BlankRuns.begin(), walk.BlankRuns.end(), offset,
                                      [](std::uint64_t at, const BlankRun& run) { return at < run.Start; });
  if (after == walk.BlankRuns.begin()) return nullptr;
  const BlankRun& run = *std::prev(after);
  return offset < run.End ? &run : nullptr;
}

namespace {

// "1:5 to 1:14", the cells of a run of blanks.
std::string SpanOf(int row, int first, int length) {
  return PlaceOf(CellPosition{row, first}) +
         (length > 1 ? " to " + PlaceOf(CellPosition{row, first + length - 1}) : "");
}

// The blanks right before the art at offset on its row, that a cursor move
// may stand in for: colour sequences among them (a border's colour set after
// the blanks) are passed over and kept.
struct Blanks {
  int Count = 0;
  std::uint64_t First = kNowhere;  // the offset of the first
  CellPosition FirstCell;
  bool Known = true;      // every cell they draw on showed nothing before, for certain
  std::string Sequences;  // the colour sequences among them, in order
};

Blanks BlanksBefore(const Walk& walk, std::uint64_t offset, CellPosition art) {
  const std::span<const std::uint8_t> bytes = walk.Template;
  const std::uint64_t art_offset = offset;
  Blanks blanks;
  while (offset > 0 && blanks.Count < kScreenColumns) {
    const std::uint8_t byte = bytes[offset - 1];
    if (IsBlank(byte)) {
      const BlankRun* run = RunHolding(walk, offset - 1);
      // A blank of the run on the art's row that ends right before it, showing nothing.
      if (run == nullptr || run->Row != art.Row || !ShowsNothing(byte, run->Colours)) break;
      const int column = art.Column - blanks.Count - 1;
      if (column < run->Column || column >= run->Column + run->Length) break;
      ++blanks.Count;
      blanks.Known = blanks.Known && run->KnownBeneath;
      blanks.First = offset - 1;
      blanks.FirstCell = {art.Row, column};
      --offset;
      continue;
    }
    const std::optional<ControlSequence> sequence = SequenceEndingAt(bytes, offset);
    if (!sequence || sequence->Final != 'm') break;
    offset = sequence->Start;
  }
  // The colour sequences between the first blank and the art stay, in their order.
  for (std::uint64_t at = blanks.First; blanks.Count > 0 && at < art_offset;) {
    const std::optional<ControlSequence> sequence = SequenceAt(bytes, at);
    if (!sequence) {
      ++at;
      continue;
    }
    blanks.Sequences.append(bytes.begin() + static_cast<std::ptrdiff_t>(sequence->Start),
                            bytes.begin() + static_cast<std::ptrdiff_t>(sequence->End));
    at = sequence->End;
  }
  return blanks;
}

// True when the template's bytes [from, to) would flow with the value
// before them as text: letters, digits, blanks, punctuation and single
// hyphens, with colour sequences and codes among them.
bool FlowsAsText(const Walk& walk, std::uint64_t from, std::uint64_t to) {
  const std::span<const std::uint8_t> bytes = walk.Template;
  for (std::uint64_t i = from; i < to && i < bytes.size();) {
    const std::uint8_t byte = bytes[i];
    if (byte == kEscape) {
      const std::optional<ControlSequence> sequence = SequenceAt(bytes, i);
      if (!sequence || sequence->Final != 'm') return false;
      i = sequence->End;
      continue;
    }
    if (byte == '@') {
      i += 2;
      continue;
    }
    const bool hyphen = byte == '-' && !(i > from && bytes[i - 1] == '-') && !(i + 1 < to && bytes[i + 1] == '-');
    if (!IsTextCharacter(byte) && !IsBlank(byte) && byte != '\t' && !hyphen) return false;
    ++i;
  }
  return true;
}

}  // namespace

// The fix or advice for art that moves on its cause's row because nothing
// moves the cursor back: a cursor move in place of blanks before it. The
// blanks are the last of the row after which what stands between the value
// and them may flow with it as text (the blanks before the border after a
// sentence, say); without such, the first.
std::string MendByCursorMove(const Walk& walk, std::span<const std::uint32_t> art_offsets,
                             std::span<const CellPosition> art_cells, int named_column, const Cause& cause,
                             std::optional<TemplateEdit>& fix) {
  std::vector<std::size_t> order(art_offsets.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return art_offsets[a] < art_offsets[b]; });
  std::optional<Blanks> chosen;
  std::uint64_t art = 0;
  for (std::size_t i : order) {
    const Blanks blanks = BlanksBefore(walk, art_offsets[i], art_cells[i]);
    if (blanks.Count == 0) continue;
    const bool flows = !walk.Options.Strict && FlowsAsText(walk, cause.Origin + 2, blanks.First);
    if (!chosen || flows) {
      chosen = blanks;
      art = art_offsets[i];
    }
    if (!flows) break;  // what comes later cannot flow past this
  }
  if (chosen) {
    const Blanks& blanks = *chosen;
    const std::string move = FiveByteMove(blanks.Count, 'C');
    const std::string what = "put " + ShowBytes(move) + " in place of the " +
                             Counted(static_cast<std::size_t>(blanks.Count), "blank") + " at " +
                             SpanOf(blanks.FirstCell.Row, blanks.FirstCell.Column, blanks.Count);
    if (!blanks.Known) {
      return what +
             " where the screen beneath shows nothing: this page does not start with ESC[2J, so what the "
             "BBS showed may show through";
    }
    fix = TemplateEdit{blanks.First,     art - blanks.First, move + blanks.Sequences, what, walk.Page,
                       blanks.FirstCell, cause.Origin};
    return "";
  }
  if (cause.ValueColumn < 0) return "";
  const int room = named_column - cause.ValueColumn;
  return "no blanks before it can give way to a cursor move: room " + std::to_string(cause.ValueWidth) +
         " needed here, " + std::to_string(room) + " given";
}

// The fix or advice for a coloured bar of blanks that a value draws over:
// painted with an erase, it is no art the value can cover.
std::string MendBar(const Walk& walk, const BlankRun& run, std::optional<TemplateEdit>& fix) {
  const std::string what = "paint the bar at " + SpanOf(run.Row, run.Column, run.Length) +
                           " with ESC[K in place of its " + Counted(run.Length, "blank");
  const bool to_row_end = run.Column + run.Length == kScreenColumns;
  if (!to_row_end && !run.RestKnown) {
    return what + ", where the rest of the row shows nothing for certain (a page that starts with ESC[2J)";
  }
  // The erase paints the bar to the row's end; the cursor goes where the
  // blanks left it, and the rest of the row is blanked as it was.
  std::string bytes = "\x1b[00K";
  if (to_row_end) {
    bytes += "\r\n";
  } else {
    bytes += FiveByteMove(run.Length, 'C') + "\x1b[00m\x1b[00K" + ColourSequence(run.Colours);
  }
  fix = TemplateEdit{run.Start, run.End - run.Start, bytes, what, walk.Page, CellPosition{run.Row, run.Column}};
  return "";
}

}  // namespace zantobel
