#include "console/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "console/cp437.h"

namespace zantobel {
namespace {

// SGR foreground codes in PC colour order: blue is PC 1 but ANSI 4.
constexpr int kAnsiForeground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};

}  // namespace

void ClearScreen(Console& console) {
  console.pending += "\x1b[H\x1b[2J";
  console.column = 0;
}

void SetTextColour(Console& console, int colour) {
  const int foreground = kAnsiForeground[colour % 16];
  const bool blink = colour >= 16;
  console.pending += "\x1b[";
  console.pending += std::to_string(foreground);
  console.pending += blink ? ";5m" : ";25m";
}

void RestoreNormalColour(Console& console) { console.pending += "\x1b[0m"; }

void WriteText(Console& console, std::string_view cp437_text) {
  for (char c : cp437_text) {
    if (console.column == kConsoleColumns) WriteLineEnd(console);
    AppendUtf8(console.pending, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    ++console.column;
  }
}

void WriteLineEnd(Console& console) {
  console.pending += "\r\n";
  console.column = 0;
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void FlushConsole(Console& console) {
  WriteAll(console.fd, console.pending.data(), console.pending.size());
  console.pending.clear();
}

}  // namespace zantobel
