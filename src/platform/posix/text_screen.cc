// POSIX: the text screen is a terminal, given the CP437 text
// as UTF-8 and the colours as ANSI SGR codes. The same bytes go out
// whether or not standard output is a terminal.
#include "platform/text_screen.h"

#include <span>

#include "base/cp437.h"
#include "platform/file_io.h"

namespace zantobel {
namespace {

// SGR foreground codes in PC colour order: blue is PC 1 but ANSI 4.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void ClearTextScreen(TextScreen& screen) { screen.Pending += "\x1b[H\x1b[2J"; }

void SetScreenColour(TextScreen& screen, int foreground, bool blink) {
  screen.Pending += "\x1b[";
  screen.Pending += std::to_string(kAnsiForeground[foreground]);
  screen.Pending += blink ? ";5m" : ";25m";
}

// The normal colour is the terminal's own default.
void RestoreScreenColour(TextScreen& screen) { screen.Pending += "\x1b[0m"; }

void PutScreenCharacter(TextScreen& screen, std::uint8_t character) {
  AppendUtf8(screen.Pending, Cp437ToUnicode(character));
}

void PutScreenLineEnd(TextScreen& screen) { screen.Pending += "\r\n"; }

void FlushTextScreen(TextScreen& screen) {
  (void)WriteAll(screen.Output,
                 std::span(reinterpret_cast<const std::uint8_t*>(screen.Pending.data()), screen.Pending.size()));
  screen.Pending.clear();
}

}  // namespace zantobel
