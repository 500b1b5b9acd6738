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
void Start(TextScreen& screen) {
  if (screen.Started) return;
  const DosRegisters mode = VideoCall(0x0F00);
  screen.Page = static_cast<std::uint8_t>(mode.BX >> 8);
  screen.ScreenColumns = static_cast<std::uint8_t>(mode.AX >> 8);
  const DosRegisters at_cursor = VideoCall(0x0800, static_cast<std::uint16_t>(screen.Page << 8));
  screen.NormalAttribute = static_cast<std::uint8_t>((at_cursor.AX >> 8) & ~kBlinkBit);
  screen.Attribute = screen.NormalAttribute;
  screen.Started = true;
}

Cursor CursorOf(const TextScreen& screen) {
  const DosRegisters position = VideoCall(0x0300, static_cast<std::uint16_t>(screen.Page << 8));
  return {static_cast<std::uint8_t>(position.DX >> 8), static_cast<std::uint8_t>(position.DX)};
}

void MoveCursor(const TextScreen& screen, Cursor cursor) {
  VideoCall(0x0200, static_cast<std::uint16_t>(screen.Page << 8), 0,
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

void ClearTextScreen(TextScreen& screen) {
  Start(screen);
  const auto last_column = static_cast<std::uint16_t>(screen.ScreenColumns - 1);
  VideoCall(0x0600, static_cast<std::uint16_t>(screen.NormalAttribute << 8), 0,
            static_cast<std::uint16_t>(LastRow() << 8 | last_column));
  MoveCursor(screen, {0, 0});
}

void SetScreenColour(TextScreen& screen, int foreground, bool blink) {
  Start(screen);
  screen.Attribute =
      static_cast<std::uint8_t>((screen.Attribute & kBackgroundBits) | foreground | (blink ? kBlinkBit : 0));
}

void RestoreScreenColour(TextScreen& screen) {
  Start(screen);
  screen.Attribute = screen.NormalAttribute;
}

void PutScreenCharacter(TextScreen& screen, std::uint8_t character) {
  Start(screen);
  const Cursor cursor = CursorOf(screen);
  VideoCall(static_cast<std::uint16_t>(0x0900 | character),
            static_cast<std::uint16_t>(screen.Page << 8 | screen.Attribute), 1);
  if (cursor.Column + 1 < screen.ScreenColumns) {
    MoveCursor(screen, {cursor.Row, static_cast<std::uint8_t>(cursor.Column + 1)});
  }
}

void PutScreenLineEnd(TextScreen& screen) {
  Start(screen);
  // The BIOS's teletype output scrolls the screen at its bottom line.
  VideoCall(0x0E00 | '\r', static_cast<std::uint16_t>(screen.Page << 8));
  VideoCall(0x0E00 | '\n', static_cast<std::uint16_t>(screen.Page << 8));
}

void FlushTextScreen(TextScreen&) {}

}  // namespace zantobel
