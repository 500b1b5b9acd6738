// The build's stamping of the self-check (see main/integrity.h): finding
// the stamp in a built program and writing into it the checksum of the
// program's read-only segments, as a run computes it over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/loaded_program.h"

namespace zantobel {

// The offset of the stamp's value in file, when the stamp's marker is
// found there exactly once.
std::optional<std::size_t> FindSingleStamp(std::span<const std::uint8_t> file);

enum class StampResult { kStamped, kUnreadable, kNotAnElfFile, kNoSingleStamp, kUnwritable };

// Writes the matching stamp into the ELF binary at path.
StampResult StampProgramFile(const std::string& path);

// Writes the checksum of segments, as the stamp holds it, into the file at
// path at value_offset (where FindSingleStamp found the stamp's value).
// Returns kStamped or kUnwritable.
StampResult WriteStamp(const std::string& path, std::size_t value_offset, const ProgramSegments& segments);

// The whole file at path; false when it cannot be read.
bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& contents);

}  // namespace zantobel
