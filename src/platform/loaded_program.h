// The running program's own code and read-only data, as loaded in memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zantobel {

// A loadable segment of the program: where it lies in memory (relative to
// the load address) and in the file, and its bytes.
struct ProgramSegment {
  std::uint64_t Address = 0;
  std::uint64_t FileOffset = 0;
  std::span<const std::uint8_t> Bytes;
};

inline constexpr std::size_t kMaxProgramSegments = 16;

struct ProgramSegments {
  std::array<ProgramSegment, kMaxProgramSegments> Segment;
  std::size_t Count = 0;
  // The tables that tell the system's loader what to run at start (an ELF
  // program's dynamic section); they lie in writable data. Empty where the
  // program has none.
  std::span<const std::uint8_t> LoaderTables;
};

// The read-only loadable segments of the running program, in the order of
// its program headers, with the bytes as they stand in memory (on DOS, the
// one image of the .COM up to its writable data), and its loader tables.
// Needs no access to the program's file. None when they cannot be found.
[[nodiscard]] ProgramSegments LoadedReadOnlySegments();

// The self-check's state (base/checksum.h) with what the loader leaves as
// the file has it of loader_tables mixed in: what each entry is, and the
// values that are no addresses the loader fills in.
[[nodiscard]] std::uint64_t MixLoaderTables(std::uint64_t state, std::span<const std::uint8_t> loader_tables);

}  // namespace zantobel
