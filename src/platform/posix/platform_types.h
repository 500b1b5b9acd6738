// The POSIX platform's types and sizes (included through platform/platform_types.h).
#pragma once

#include <cstddef>
#include <string>

namespace zantobel {

// A file descriptor.
using FileHandle = int;
inline constexpr FileHandle kStandardOutput = 1;

// Large buffers make one system call per 128 KiB of template or screen.
inline constexpr std::size_t kFileBufferSize = 128 * 1024;

// The program is an ELF file that the dynamic loader starts: the self-check
// covers its dynamic section too.
inline constexpr bool kProgramHasDynamicSection = true;

// Every code character has its replacement in one table, looked up directly.
inline constexpr std::size_t kCodeLookupSize = 256;

// The console is a terminal standing in for the PC text screen: the text
// goes out as UTF-8 and the colours as ANSI codes, gathered in Pending.
struct Console {
  FileHandle Fd = kStandardOutput;
  std::string Pending;  // bytes not yet written
  int Column = 0;       // characters on the current screen line
};

}  // namespace zantobel
