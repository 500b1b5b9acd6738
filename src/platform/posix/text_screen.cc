// The text screen of the POSIX platform: a terminal, given the CP437 text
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

void ClearTextScreen(Console& console) { console.Pending += "\x1b[H\x1b[2J"; }

void SetScreenColour(Console& console, int foreground, bool blink) {
  console.Pending += "\x1b[";
  console.Pending += std::to_string(kAnsiForeground[foreground]);
  console.Pending += blink ? ";5m" : ";25m";
}

// The normal colour is the terminal's own default.
void RestoreScreenColour(Console& console) { console.Pending += "\x1b[0m"; }

void PutScreenCharacter(Console& console, std::uint8_t character) {
  AppendUtf8(console.Pending, Cp437ToUnicode(character));
}

void PutScreenLineEnd(Console& console) { console.Pending += "\r\n"; }

void FlushTextScreen(Console& console) {
  (void)WriteAll(console.Fd,
                 std::span(reinterpret_cast<const std::uint8_t*>(console.Pending.data()), console.Pending.size()));
  console.Pending.clear();
}

}  // namespace zantobel
