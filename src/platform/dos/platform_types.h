// The DOS platform's types and sizes (included through platform/platform_types.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zantobel {

// A DOS file handle.
using FileHandle = int;
inline constexpr FileHandle kStandardOutput = 1;

// The program, its stack and its buffers share one 64 KB segment.
inline constexpr std::size_t kFileBufferSize = 2 * 1024;

// A .COM is loaded as it stands in the file: there is no dynamic section.
inline constexpr bool kProgramHasDynamicSection = false;

// Only code characters below 128 have a table entry (every listed code is
// ASCII); the others are unlisted without one.
inline constexpr std::size_t kCodeLookupSize = 128;

// The console is the PC text screen itself, written through the video BIOS
// at the cursor; nothing is gathered.
struct Console {
  FileHandle Fd = kStandardOutput;  // the plain report line goes here, through DOS
  int Column = 0;                   // characters on the current screen line
  bool Started = false;             // the screen's state below has been read
  std::uint8_t Page = 0;
  std::uint8_t ScreenColumns = 80;
  std::uint8_t NormalAttribute = 0x07;
  std::uint8_t Attribute = 0x07;  // what the next character is written in
};

}  // namespace zantobel
