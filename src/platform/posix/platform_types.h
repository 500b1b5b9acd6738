// POSIX: the types and sizes of the platform's headers that each platform
// defines in its own way. Targets built for POSIX find this file through
// the include path that zantobel_platform (src/platform/CMakeLists.txt) sets.
#pragma once

#include <cstddef>
#include <string>

#include "platform/file_handle.h"

namespace zantobel {

// Large buffers make one system call per 128 KiB of template or screen.
inline constexpr std::size_t kFileBufferSize = 128 * 1024;

// A whole buffer's worth of bytes to write (a block of template that is
// all art) goes to the system from where it lies, not through the write
// buffer: the copy, and the write from a buffer gone out of the processor's
// cache, cost a large screen about 3% of its run.
inline constexpr bool kWholeBuffersWrittenAsRead = true;

// Every code character has its replacement in one table, looked up directly.
inline constexpr std::size_t kCodeLookupSize = 256;

// The text screen is a terminal standing in for the PC screen: the text
// goes out as UTF-8 and the colours as ANSI codes, gathered in Pending.
struct TextScreen {
  FileHandle Output = kStandardOutput;
  std::string Pending;  // bytes not yet written
};

}  // namespace zantobel
