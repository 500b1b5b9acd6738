// The program's check of its own code and read-only data.
//
// The build stamps into the binary a checksum of its read-only loadable
// segments and of what the loader leaves as it is of its loader tables,
// computed from the file (tools/stamping.h). Every run computes the same
// checksum over those bytes as they are loaded in memory
// (platform/loaded_program.h), so the check needs no access to the
// program's file. Each step of the checksum is a one-to-one function of
// its state, so a single changed byte of the segments always changes the
// result. The stamp itself lies in writable data, outside what it covers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/loaded_program.h"

namespace zantobel {

inline constexpr std::size_t kStampMarkerSize = 16;
inline constexpr std::size_t kStampValueSize = 8;

// True when the running program's read-only segments match its stamp.
[[nodiscard]] bool ProgramIsIntact();

// The checksum that the stamp holds, over segments: each one's bytes at
// its address, then the loader tables as the platform mixes them in.
[[nodiscard]] std::uint64_t ProgramChecksum(const ProgramSegments& segments);

// The bytes that open the stamp in the binary, before its value, for the
// build step that finds the stamp there.
std::array<std::uint8_t, kStampMarkerSize> StampMarker();

}  // namespace zantobel
