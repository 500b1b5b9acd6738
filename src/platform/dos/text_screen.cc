// The text screen of the DOS platform: the PC text screen itself, written
// through the video BIOS (int 10h) at the cursor, in the colour attribute
// the console sets. Nothing is gathered, so nothing needs flushing.
#include "platform/text_screen.h"

#include "platform/dos/calls.h"

namespace zantobel {
namespace {

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBackgroundBits = 0x70;

struct Cursor {
  std::uint8_t Row;
  std::uint8_t Column;
};

DosRegisters VideoCall(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  DosRegisters registers;
  registers.AX = ax;
  registers.BX = bx;
  registers.CX = cx;
  registers.DX = dx;
  Int10(registers);
  return registers;
}

// The normal colour is the one at the cursor when the program started,
// without blink; the page and width are the screen's as it runs.
void Start(Console& console) {
  if (console.Started) return;
  const DosRegisters mode = VideoCall(0x0F00);
  console.Page = static_cast<std::uint8_t>(mode.BX >> 8);
  console.ScreenColumns = static_cast<std::uint8_t>(mode.AX >> 8);
  const DosRegisters at_cursor = VideoCall(0x0800, static_cast<std::uint16_t>(console.Page << 8));
  console.NormalAttribute = static_cast<std::uint8_t>((at_cursor.AX >> 8) & ~kBlinkBit);
  console.Attribute = console.NormalAttribute;
  console.Started = true;
}

Cursor CursorOf(const Console& console) {
  const DosRegisters position = VideoCall(0x0300, static_cast<std::uint16_t>(console.Page << 8));
  return {static_cast<std::uint8_t>(position.DX >> 8), static_cast<std::uint8_t>(position.DX)};
}

void MoveCursor(const Console& console, Cursor cursor) {
  VideoCall(0x0200, static_cast<std::uint16_t>(console.Page << 8), 0,
            static_cast<std::uint16_t>(cursor.Row << 8 | cursor.Column));
}

// The last row: EGA and later BIOSes tell it (a call that changes ES),
// older ones have 25 rows and leave DL as it was.
std::uint8_t LastRow() {
  DosRegisters registers;
  registers.AX = 0x1130;
  registers.DX = 24;
  Int10(registers);
  return static_cast<std::uint8_t>(registers.DX);
}

}  // namespace

void ClearTextScreen(Console& console) {
  Start(console);
  const auto last_column = static_cast<std::uint16_t>(console.ScreenColumns - 1);
  VideoCall(0x0600, static_cast<std::uint16_t>(console.NormalAttribute << 8), 0,
            static_cast<std::uint16_t>(LastRow() << 8 | last_column));
  MoveCursor(console, {0, 0});
}

void SetScreenColour(Console& console, int foreground, bool blink) {
  Start(console);
  console.Attribute =
      static_cast<std::uint8_t>((console.Attribute & kBackgroundBits) | foreground | (blink ? kBlinkBit : 0));
}

void RestoreScreenColour(Console& console) {
  Start(console);
  console.Attribute = console.NormalAttribute;
}

void PutScreenCharacter(Console& console, std::uint8_t character) {
  Start(console);
  const Cursor cursor = CursorOf(console);
  VideoCall(static_cast<std::uint16_t>(0x0900 | character),
            static_cast<std::uint16_t>(console.Page << 8 | console.Attribute), 1);
  if (cursor.Column + 1 < console.ScreenColumns) {
    MoveCursor(console, {cursor.Row, static_cast<std::uint8_t>(cursor.Column + 1)});
  }
}

void PutScreenLineEnd(Console& console) {
  Start(console);
  // The BIOS's teletype output scrolls the screen at its bottom line.
  VideoCall(0x0E00 | '\r', static_cast<std::uint16_t>(console.Page << 8));
  VideoCall(0x0E00 | '\n', static_cast<std::uint16_t>(console.Page << 8));
}

void FlushTextScreen(Console&) {}

}  // namespace zantobel
