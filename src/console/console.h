// The colour console: our stand-in for the PC text screen on a terminal.
//
// Text is CP437 and goes out as UTF-8. Colours are the 16 PC colours by
// number (16 and up: number mod 16, blinking), written as ANSI SGR codes
// that set only the foreground and blink. Lines wrap at 80 columns as on
// the PC screen, and line ends are CR LF. Output is gathered and written in
// one go by FlushConsole; the same bytes go out whether or not standard
// output is a terminal.
#pragma once

#include <string>
#include <string_view>

namespace zantobel {

inline constexpr int kConsoleColumns = 80;
inline constexpr int kBlinkingLightRed = 28;

struct Console {
  int Fd = 1;
  std::string Pending;  // bytes not yet written
  int Column = 0;       // characters on the current screen line
};

void ClearScreen(Console& console);
void SetTextColour(Console& console, int colour);
// The normal colour is the terminal's own default.
void RestoreNormalColour(Console& console);
void WriteText(Console& console, std::string_view cp437_text);
void WriteLineEnd(Console& console);

// Writes the pending bytes. A console that cannot be written to (a closed
// pipe, say) does not stop the run: the screen file is the program's work.
void FlushConsole(Console& console);

// Flushes, then writes bytes as they are, outside the colours and the wrap;
// allocates nothing.
void WritePlain(Console& console, std::string_view bytes);

}  // namespace zantobel
