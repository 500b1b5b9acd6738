// POSIX: the read-only loadable segments of an ELF program, as the
// self-check covers them, in memory (loaded_program.cc) and in the
// program's file (for the build step that stamps it, tools/stamping.h).
//
// A segment is covered whole, but for the ELF header's four fields about
// section headers (e_shoff, e_shentsize, e_shnum and e_shstrndx), which
// strip and objcopy rewrite: the segment that starts with the header is
// covered in three pieces around them. Stripping symbols or debug
// information and adding a debug link change only those fields and what is
// not loaded, so a packaged binary still passes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/loaded_program.h"

namespace zantobel {

// Adds the read-only segment whose bytes lie at address and at file_offset
// in the file, as the self-check covers it. False when segments has no
// room left for it.
[[nodiscard]] bool AddCoveredSegment(ProgramSegments& segments, std::uint64_t address, std::uint64_t file_offset,
                                     std::span<const std::uint8_t> bytes);

// The read-only loadable segments and the dynamic section (the loader
// tables) of the 64-bit little-endian ELF file held in file, as its program
// headers describe them and the self-check covers them. Nothing when file
// is no such ELF file.
[[nodiscard]] std::optional<ProgramSegments> ReadOnlySegmentsOfFile(std::span<const std::uint8_t> file);

}  // namespace zantobel
