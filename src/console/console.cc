/*
 * Writes CP437 text to the platform's screen and counts the columns itself, so the wrap is decided
 * here: what moves the cursor to a line's start must also set Column to 0.
 */
#include "console/console.h"

#include <cstdint>
#include <span>

#include "platform/file_io.h"
#include "platform/text_screen.h"

namespace zantobel {

void ClearScreen(Console& console) {
  ClearTextScreen(console.Screen);
  console.Column = 0;
}

// 28 gives colour 12 with blink.
void SetTextColour(Console& console, int colour) { SetScreenColour(console.Screen, colour % 16, colour >= 16); }

void RestoreNormalColour(Console& console) { RestoreScreenColour(console.Screen); }

void WriteText(Console& console, std::string_view cp437_text) {
  for (char c : cp437_text) {
    // Wrapping waits for the character after the 80th, so a line end there adds no empty line.
    if (console.Column == kConsoleColumns) WriteLineEnd(console);
    PutScreenCharacter(console.Screen, static_cast<std::uint8_t>(c));
    ++console.Column;
  }
}

void WriteLineEnd(Console& console) {
  PutScreenLineEnd(console.Screen);
  console.Column = 0;
}

void FlushConsole(Console& console) { FlushTextScreen(console.Screen); }

void WritePlain(Console& console, std::string_view bytes) {
  FlushTextScreen(console.Screen);
  (void)WriteAll(console.Screen.Output, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace zantobel
