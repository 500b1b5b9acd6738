/*
 * Feeds the bytes one by one to a screen model and copies out its showing cells before each clear
 * and at the end.
 */
#include "check/drawn_pages.h"

namespace zantobel {

std::vector<std::vector<ShownCell>> DrawnPages(std::span<const std::uint8_t> bytes) {
  std::vector<std::vector<ShownCell>> pages;
  ScreenModel screen;
  const auto take_page = [&] {
    std::vector<ShownCell> page;
    for (int row = 0; row < screen.Height; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        const Cell* cell = CellAt(screen, {row, column});
        if (cell == nullptr || cell->Writer == kNoWriter || ShowsNothing(cell->Byte, cell->Colours)) continue;
        page.push_back({{row, column}, cell->Byte, cell->Colours});
      }
    }
    pages.push_back(std::move(page));
  };
  for (std::uint8_t byte : bytes) {
    // Must come before Feed, which would wipe the cells to be copied.
    if (WouldClear(screen, byte)) take_page();
    Feed(screen, byte, 0);
  }
  // Empty input still gives one page, with no cells.
  take_page();
  return pages;
}

}  // namespace zantobel
