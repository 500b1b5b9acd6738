#include "console/console.h"

#include <cstdint>
#include <span>

#include "console/cp437.h"
#include "platform/file_io.h"

namespace zantobel {
namespace {

// SGR foreground codes in PC colour order: blue is PC 1 but ANSI 4.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void ClearScreen(Console& console) {
  console.Pending += "\x1b[H\x1b[2J";
  console.Column = 0;
}

void SetTextColour(Console& console, int colour) {
  const int foreground = kAnsiForeground[colour % 16];
  const bool blink = colour >= 16;
  console.Pending += "\x1b[";
  console.Pending += std::to_string(foreground);
  console.Pending += blink ? ";5m" : ";25m";
}

void RestoreNormalColour(Console& console) { console.Pending += "\x1b[0m"; }

void WriteText(Console& console, std::string_view cp437_text) {
  for (char c : cp437_text) {
    if (console.Column == kConsoleColumns) WriteLineEnd(console);
    AppendUtf8(console.Pending, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    ++console.Column;
  }
}

void WriteLineEnd(Console& console) {
  console.Pending += "\r\n";
  console.Column = 0;
}

void FlushConsole(Console& console) { WritePlain(console, {}); }

void WritePlain(Console& console, std::string_view bytes) {
  const auto as_bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  (void)WriteAll(console.Fd, as_bytes(console.Pending));
  console.Pending.clear();
  (void)WriteAll(console.Fd, as_bytes(bytes));
}

}  // namespace zantobel
