#include "platform/loaded_program.h"

#include <elf.h>
#include <link.h>

namespace zantobel {
namespace {

int TakeMainProgram(dl_phdr_info* info, std::size_t, void* data) {
  auto& segments = *static_cast<ProgramSegments*>(data);
  for (ElfW(Half) i = 0; i < info->dlpi_phnum && segments.Count < kMaxProgramSegments; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    const auto* start = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + header.p_vaddr);
    if (header.p_type == PT_DYNAMIC) segments.DynamicSection = {start, header.p_filesz};
    if (header.p_type != PT_LOAD || (header.p_flags & PF_W) != 0) continue;
    segments.Segment[segments.Count++] = {header.p_vaddr, header.p_offset, {start, header.p_filesz}};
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
