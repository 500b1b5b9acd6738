// The program's check of its own file.
//
// The build stamps a checksum of the linked binary into the binary itself:
// the last 8 bytes of a stamp that a 16-byte marker leads, computed with
// those 8 bytes taken as zero. At every run the program reads its own file
// once, finds the stamp by its marker and computes the checksum again. Each
// step of the checksum is a one-to-one function of its state, so a single
// changed byte anywhere in the file always changes the result. Installing
// (which may strip the binary) stamps the installed copy again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zantobel {

inline constexpr std::size_t kStampMarkerSize = 16;
inline constexpr std::size_t kStampValueSize = 8;

// The offset of the stamp's value in file, if the marker is found exactly once.
std::optional<std::size_t> FindStampValue(std::span<const std::uint8_t> file);

// The checksum of file, whose stamp value has been set to zero.
std::uint64_t ProgramChecksum(std::span<const std::uint8_t> file);

// True when the file at path carries a stamp that matches its contents.
bool ProgramFileIsIntact(const std::string& path);

// Writes the matching stamp into the binary at path. Returns an error
// message, or an empty string.
std::string StampProgramFile(const std::string& path);

}  // namespace zantobel
