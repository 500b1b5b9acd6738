// The colour console: the PC text screen, or its stand-in on a terminal.
//
// Colours are the 16 PC colours by number (16 and up: number mod 16,
// blinking); setting one changes only the foreground and blink. Lines wrap
// at 80 columns as on the PC screen, and line ends are CR LF. On a
// terminal the output is gathered and written in one go by FlushConsole.
#pragma once

#include <string_view>

#include "platform/text_screen.h"

namespace zantobel {

inline constexpr int kConsoleColumns = 80;
inline constexpr int kBlinkingLightRed = 28;

struct Console {
  TextScreen Screen;  // the platform's screen it writes on
  int Column = 0;     // characters on the current screen line
};

void ClearScreen(Console& console);
void SetTextColour(Console& console, int colour);
// The normal colour: on the PC screen the colour found at the cursor when
// the program started, without blink; on a terminal its own default.
void RestoreNormalColour(Console& console);
void WriteText(Console& console, std::string_view cp437_text);
void WriteLineEnd(Console& console);

// Writes the pending bytes. A console that cannot be written to (a closed
// pipe, say) does not stop the run: the screen file is the program's work.
void FlushConsole(Console& console);

// Flushes, then writes bytes as they are to standard output, outside the
// colours and the wrap; allocates nothing.
void WritePlain(Console& console, std::string_view bytes);

}  // namespace zantobel
