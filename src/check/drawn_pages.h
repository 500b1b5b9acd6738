// What a person sees of a drawing: the oracle by which the tests and the
// fuzzers tell that a mended template draws as the template did.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "check/screen_model.h"

namespace zantobel {

// A cell that shows something, and where.
struct ShownCell {
  CellPosition At;
  std::uint8_t Byte = ' ';
  Attributes Colours;
};

// For each page of bytes drawn (an ESC[2J starts the next), every cell
// that shows something, row by row. A blank on black shows nothing, like a
// cell never drawn.
std::vector<std::vector<ShownCell>> DrawnPages(std::span<const std::uint8_t> bytes);

}  // namespace zantobel
