// Will this template stay aligned for a caller?
//
// The template is converted for the caller with the program's own
// converter. Then the template as the SysOp's ANSI editor shows it (every
// code as its two characters) and the caller's screen are drawn side by
// side on the model of a caller's terminal, and compared, one page (up to
// an ESC[2J) at a time: every character of the art must land in the cell it
// has in the template's drawing and stay there, no character of a code's
// value may be drawn over by what follows on its page or wrap past column
// 80, and every code must be replaced. Each problem names its cause: a value
// wider than its code with nothing to move the cursor back, a colour
// sequence the converter takes for a cursor move, a shift of 100 or more of
// which only two digits are written, a code taken whole into the sequence
// the converter gathers while a shift is pending.
//
// Text that follows a value in a sentence ("You have called @E times.")
// moves with it, as it should: the characters after a value up to the next
// cursor move or line end are flowing text when they are only letters,
// digits, blanks and sentence punctuation, and flowing text that moves is a
// note, not a problem, unless it wraps past column 80, draws over art or is
// drawn over.
//
// Memory is bounded by the screen, not by the template: the conversion is
// followed as it is made, and a page's cells are compared when it ends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "check/screen_model.h"
#include "check/template_edits.h"
#include "template/replacements.h"
#include "template/template_reader.h"

namespace zantobel {

struct CheckedCaller {
  std::string Name;  // as the report names it: "caller 3 (Night Owl)", "the widest caller"
  ReplacementTable Codes;
};

struct CheckOptions {
  bool Strict = false;      // flowing text is art too
  bool KeepScreen = false;  // keep the last page of the caller's screen, and the cells of its problems
};

enum class ProblemKind : std::uint8_t { kArtOutOfPlace, kValueCut, kCodeNotReplaced };

struct Problem {
  ProblemKind Kind;
  bool Note = false;     // flowing text that moves: reported, but no fault
  std::uint64_t Origin;  // the template offset it arises from: the same problem for another caller has it too
  int Page = 0;          // counting from 0: each ESC[2J starts a page
  CellPosition Cell;     // on the template's own drawing
  std::string Message;   // what the report says after "TEMPLATE:ROW:COLUMN: "
  int Severity = 0;      // how far the art moves, or how much of the value is lost: for choosing among callers
  std::vector<CellPosition> ScreenCells;  // with KeepScreen, on the last page: the cells that show it
  // The change that mends it for certain, which --fix makes; the message then ends in "; fix: " and its What.
  std::optional<TemplateEdit> Fix;
};

// At most this many problems are kept for one caller, the first in the template.
inline constexpr std::size_t kMostProblems = 1000;

struct CallerCheck {
  ScreenModel Screen;  // with KeepScreen: the last page of the caller's screen
  std::vector<Problem> Problems;
  bool MoreProblems = false;  // problems past kMostProblems were left out
  // The template's own drawing reaches this row (counting from 0), past the
  // kMaxScreenRows the check holds: the check stopped there and cannot be
  // made; -1 when it did not.
  int TooTallAt = -1;
};

// A template in memory, once for every caller checked: the converter's
// reader over it, rewound for each.
struct LoadedTemplate {
  TemplateReader Reader;
  std::span<const std::uint8_t> Bytes;  // in the reader's buffer
};

// A copy of template_bytes (at most 1 GiB).
LoadedTemplate LoadTemplate(std::span<const std::uint8_t> template_bytes);

// The caller's screen from the template, and its problems in template order.
CallerCheck CheckTemplate(LoadedTemplate& loaded, const CheckedCaller& caller, CheckOptions options = {});
CallerCheck CheckTemplate(std::span<const std::uint8_t> template_bytes, const CheckedCaller& caller,
                          CheckOptions options = {});

// The screen for a UTF-8 terminal that shows colours: each cell in its
// colours and its CP437 character, the cells of problems in reverse video
// and those of notes underlined.
std::string ShowScreen(const ScreenModel& screen, std::span<const CellPosition> problems,
                       std::span<const CellPosition> notes);

}  // namespace zantobel
