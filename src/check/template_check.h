// Will this template stay aligned for a caller?
//
// The template is converted for the caller with the program's own
// converter. Then the template as the SysOp's ANSI editor shows it (every
// code as its two characters) and the caller's screen are drawn side by
// side on the model of a caller's terminal, and compared: every character
// of the art must land in the cell it has in the template's drawing, and no
// character of a code's value may be drawn over by what follows or wrap
// past column 80. Each problem names its cause: a value wider than its
// code with nothing to move the cursor back, a colour sequence the
// converter takes for a cursor move, a shift of 100 or more of which only
// two digits are written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "check/screen_model.h"
#include "template/replacements.h"

namespace zantobel {

struct CheckedCaller {
  std::string Name;  // as the report names it: "caller 3 (Night Owl)", "the widest caller"
  ReplacementTable Codes;
};

enum class ProblemKind : std::uint8_t { kArtOutOfPlace, kValueCut };

struct Problem {
  ProblemKind Kind;
  CellPosition Cell;                      // on the template's own drawing
  std::string Message;                    // what the report says after "TEMPLATE:ROW:COLUMN: "
  std::vector<CellPosition> ScreenCells;  // the cells on the caller's screen that show it
  int Severity = 0;  // how far the art moves, or how much of the value is lost: for choosing among callers
};

struct CallerCheck {
  ScreenModel Screen;  // the caller's screen
  std::vector<Problem> Problems;
};

// The caller's screen from template_bytes, and its problems.
CallerCheck CheckTemplate(std::span<const std::uint8_t> template_bytes, const CheckedCaller& caller);

// The screen for a UTF-8 terminal that shows colours: each cell in its
// colours and its CP437 character, the marked cells in reverse video.
std::string ShowScreen(const ScreenModel& screen, std::span<const CellPosition> marked);

}  // namespace zantobel
