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
  int fd = 1;
  std::string pending;  // bytes not yet written
  int column = 0;       // characters on the current screen line
};

void ClearScreen(Console& console);
void SetTextColour(Console& console, int colour);
// The normal colour is the terminal's own default.
void RestoreNormalColour(Console& console);
void WriteText(Console& console, std::string_view cp437_text);
void WriteLineEnd(Console& console);

// Writes size bytes to fd, going on after interruptions; gives up silently.
void WriteAll(int fd, const char* data, std::size_t size);

// Writes the pending bytes. A console that cannot be written to (a closed
// pipe, say) does not stop the run: the screen file is the program's work.
void FlushConsole(Console& console);

}  // namespace zantobel
