#include "console/console.h"

#include <cstdint>
#include <span>

#include "platform/file_io.h"
#include "platform/text_screen.h"

namespace zantobel {

void ClearScreen(Console& console) {
  ClearTextScreen(console);
  console.Column = 0;
}

void SetTextColour(Console& console, int colour) { SetScreenColour(console, colour % 16, colour >= 16); }

void RestoreNormalColour(Console& console) { RestoreScreenColour(console); }

void WriteText(Console& console, std::string_view cp437_text) {
  for (char c : cp437_text) {
    if (console.Column == kConsoleColumns) WriteLineEnd(console);
    PutScreenCharacter(console, static_cast<std::uint8_t>(c));
    ++console.Column;
  }
}

void WriteLineEnd(Console& console) {
  PutScreenLineEnd(console);
  console.Column = 0;
}

void FlushConsole(Console& console) { FlushTextScreen(console); }

void WritePlain(Console& console, std::string_view bytes) {
  FlushTextScreen(console);
  (void)WriteAll(console.Fd, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zantobel
