// The program's check of its own code and read-only data.
//
// The build stamps into the binary a checksum of its read-only loadable
// segments (code, read-only data and the ELF headers, with the ELF header's
// three fields about section headers taken as zero) and of what the loader
// leaves as it is of the dynamic section (every entry's tag, and the values
// that are no addresses), computed from the file. Every run computes the
// same checksum over those bytes as they are loaded in memory, so the check
// needs no access to the program's file and no /proc. Stripping symbols or
// debug information and adding a debug link change only section headers
// and sections that are not loaded, so a packaged binary still passes; any
// changed byte of code or read-only data fails, and so does a changed tag
// (which could make the loader skip the static constructors) or size of
// the dynamic section. Each step of the checksum is a one-to-one function
// of its state, so a single changed byte of the segments always changes the
// result. The stamp itself lies in writable data, outside what it covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/loaded_program.h"

namespace zantobel {

inline constexpr std::size_t kStampMarkerSize = 16;
inline constexpr std::size_t kStampValueSize = 8;

// True when the running program's read-only segments match its stamp.
bool ProgramIsIntact();

// The checksum that the stamp holds, over segments.
std::uint64_t ProgramChecksum(const ProgramSegments& segments);

// The read-only loadable segments and the dynamic section of the 64-bit
// little-endian ELF file held in file, as its program headers describe
// them. Nothing when file is no such ELF file.
std::optional<ProgramSegments> ReadOnlySegmentsOfFile(std::span<const std::uint8_t> file);

// The offset of the stamp's value in file, when the stamp's marker is
// found there exactly once.
std::optional<std::size_t> FindSingleStamp(std::span<const std::uint8_t> file);

enum class StampResult { kStamped, kUnreadable, kNotAnElfFile, kNoSingleStamp, kUnwritable };

// Writes the matching stamp into the binary at path.
StampResult StampProgramFile(const std::string& path);

// Writes the checksum of segments, as the stamp holds it, into the file at
// path at value_offset (where FindSingleStamp found the stamp's value).
// Returns kStamped or kUnwritable.
StampResult WriteStamp(const std::string& path, std::size_t value_offset, const ProgramSegments& segments);

}  // namespace zantobel
