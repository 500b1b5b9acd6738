// POSIX: the running program's read-only segments and its dynamic section,
// from the program headers the dynamic loader keeps in memory.
#include "platform/loaded_program.h"

#include <elf.h>
#include <link.h>

#include "platform/posix/elf_segments.h"

namespace zantobel {
namespace {

int TakeMainProgram(dl_phdr_info* info, std::size_t, void* data) {
  auto& segments = *static_cast<ProgramSegments*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    const auto* start = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr);
    if (header.p_type == PT_DYNAMIC) segments.LoaderTables = {start, header.p_filesz};
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    if (!AddCoveredSegment(segments, header.p_vaddr, header.p_offset, {start, header.p_filesz})) break;
  }
  return 1;  // the first object visited is the program itself; the rest are libraries
}

}  // namespace

ProgramSegments LoadedReadOnlySegments() {
  ProgramSegments segments;
  dl_iterate_phdr(TakeMainProgram, &segments);
  return segments;
}

}  // namespace zantobel
