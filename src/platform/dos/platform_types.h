// DOS: the types and sizes of the platform's headers that each platform
// defines in its own way. Targets built for DOS find this file through the
// include path that zantobel_platform (src/platform/CMakeLists.txt) sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/file_handle.h"

namespace zantobel {

// The program, its stack and its buffers share one 64 KB segment.
inline constexpr std::size_t kFileBufferSize = 2 * 1024;

// Here it goes through the write buffer: a copy of 2 KB costs little, and
// the test for a whole buffer would cost code.
inline constexpr bool kWholeBuffersWrittenAsRead = false;

// Only code characters below 128 have a table entry (every listed code is
// ASCII); the others are unlisted without one.
inline constexpr std::size_t kCodeLookupSize = 128;

// The text screen is the PC text screen itself, written through the video
// BIOS at the cursor; nothing is gathered.
struct TextScreen {
  FileHandle Output = kStandardOutput;  // the plain report line goes here, through DOS
  bool Started = false;                 // the screen's state below has been read
  std::uint8_t Page = 0;
  std::uint8_t ScreenColumns = 80;
  std::uint8_t NormalAttribute = 0x07;
  std::uint8_t Attribute = 0x07;  // what the next character is written in
};

}  // namespace zantobel
