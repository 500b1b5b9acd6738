// The program's image on DOS: a .COM is loaded whole at offset 100h of its
// segment. The linker script puts code and read-only data first, up to
// __readonly_end, where the writable data begins with the integrity stamp.
#include "platform/loaded_program.h"

extern "C" const std::uint8_t __image_start[];
extern "C" const std::uint8_t __readonly_end[];

namespace zantobel {

ProgramSegments LoadedReadOnlySegments() {
  ProgramSegments segments;
  const std::uint8_t* start = __image_start;
  const auto size = static_cast<std::size_t>(__readonly_end - start);
  segments.Segment[0] = {reinterpret_cast<std::uintptr_t>(start), 0, {start, size}};
  segments.Count = 1;
  return segments;
}

// A .COM is loaded as it stands in its file: it has no loader tables.
std::uint64_t MixLoaderTables(std::uint64_t state, std::span<const std::uint8_t>) { return state; }

}  // namespace zantobel
