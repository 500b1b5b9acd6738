// POSIX: the ELF program's segments as the self-check covers them (see elf_segments.h).
#include "platform/posix/elf_segments.h"

#include <algorithm>
#include <iterator>

#include "base/checksum.h"

namespace zantobel {
namespace {

constexpr std::size_t kElfHeaderSize = 64;
constexpr std::uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};

// The ELF header's fields about section headers: [from, to) of its bytes.
struct LeftOut {
  std::size_t From;
  std::size_t To;
};
constexpr LeftOut kSectionFields[] = {{40, 48}, {58, 64}};  // e_shoff; e_shentsize, e_shnum, e_shstrndx

constexpr std::size_t kDynamicEntrySize = 16;  // a 64-bit tag, then its 64-bit value

// Whether the loader leaves the value of a dynamic entry with this tag as
// the file has it: sizes, counts, flags and offsets into the string table.
// It adds the load address in place to the address entries (DT_STRTAB,
// DT_SYMTAB, DT_RELA, DT_JMPREL, DT_PLTGOT, DT_GNU_HASH, DT_VERSYM, ...)
// and writes DT_DEBUG's, so no address is covered: the loader is sent
// astray at once by one that is wrong.
bool IsLoadersConstant(std::uint64_t tag) {
  switch (tag) {
    case 0:           // DT_NULL
    case 1:           // DT_NEEDED
    case 2:           // DT_PLTRELSZ
    case 8:           // DT_RELASZ
    case 9:           // DT_RELAENT
    case 10:          // DT_STRSZ
    case 11:          // DT_SYMENT
    case 14:          // DT_SONAME
    case 15:          // DT_RPATH
    case 16:          // DT_SYMBOLIC
    case 18:          // DT_RELSZ
    case 19:          // DT_RELENT
    case 20:          // DT_PLTREL
    case 22:          // DT_TEXTREL
    case 24:          // DT_BIND_NOW
    case 27:          // DT_INIT_ARRAYSZ
    case 28:          // DT_FINI_ARRAYSZ
    case 29:          // DT_RUNPATH
    case 30:          // DT_FLAGS
    case 33:          // DT_PREINIT_ARRAYSZ
    case 35:          // DT_RELRSZ
    case 37:          // DT_RELRENT
    case 0x6ffffff9:  // DT_RELACOUNT
    case 0x6ffffffa:  // DT_RELCOUNT
    case 0x6ffffffb:  // DT_FLAGS_1
    case 0x6ffffffd:  // DT_VERDEFNUM
    case 0x6fffffff:  // DT_VERNEEDNUM
      return true;
    default:
      return false;
  }
}

bool AddPiece(ProgramSegments& segments, std::uint64_t address, std::uint64_t file_offset,
              std::span<const std::uint8_t> bytes) {
  if (segments.Count == kMaxProgramSegments) return false;
  segments.Segment[segments.Count++] = {address, file_offset, bytes};
  return true;
}

}  // namespace

// An ELF program's loader tables are its dynamic section. What the loader
// leaves of it is mixed in: every entry's tag, which says what the loader does with the entry (a changed one may
// skip the static constructors), and the value where the loader keeps it.
std::uint64_t MixLoaderTables(std::uint64_t state, std::span<const std::uint8_t> dynamic) {
  for (std::size_t at = 0; dynamic.size() - at >= kDynamicEntrySize; at += kDynamicEntrySize) {
    const std::uint64_t tag = LoadWordAt(&dynamic[at]);
    state = MixIntoChecksum(state, tag);
    state = MixIntoChecksum(state, IsLoadersConstant(tag) ? LoadWordAt(&dynamic[at + 8]) : 0);
  }
  return state;
}

bool AddCoveredSegment(ProgramSegments& segments, std::uint64_t address, std::uint64_t file_offset,
                       std::span<const std::uint8_t> bytes) {
  const bool holds_header = file_offset == 0 && bytes.size() >= kElfHeaderSize &&
                            std::equal(std::begin(kElfMagic), std::end(kElfMagic), bytes.begin());
  if (!holds_header) return AddPiece(segments, address, file_offset, bytes);
  std::size_t from = 0;
  for (const LeftOut& field : kSectionFields) {
    if (!AddPiece(segments, address + from, from, bytes.subspan(from, field.From - from))) return false;
    from = field.To;
  }
  return AddPiece(segments, address + from, from, bytes.subspan(from));
}

std::optional<ProgramSegments> ReadOnlySegmentsOfFile(std::span<const std::uint8_t> file) {
  constexpr std::uint8_t kMagic[] = {0x7F, 'E', 'L', 'F', 2 /* 64-bit */, 1 /* little-endian */};
  constexpr std::uint32_t kLoadable = 1, kDynamic = 2, kWritable = 2;
  if (file.size() < kElfHeaderSize || !std::equal(std::begin(kMagic), std::end(kMagic), file.begin())) {
    return std::nullopt;
  }
  const std::uint64_t table = LoadLittleEndian(&file[32], 8);
  const std::uint64_t entry_size = LoadLittleEndian(&file[54], 2);
  const std::uint64_t entries = LoadLittleEndian(&file[56], 2);
  if (entry_size < 56 || table > file.size() || entries > (file.size() - table) / entry_size) return std::nullopt;
  ProgramSegments segments;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::uint8_t* header = &file[static_cast<std::size_t>(table + i * entry_size)];
    const std::uint64_t type = LoadLittleEndian(header, 4), flags = LoadLittleEndian(header + 4, 4);
    if (type != kLoadable && type != kDynamic) continue;
    if (type == kLoadable && (flags & kWritable) != 0) continue;
    const std::uint64_t offset = LoadLittleEndian(header + 8, 8), size = LoadLittleEndian(header + 32, 8);
    if (offset > file.size() || size > file.size() - offset) return std::nullopt;
    if (type == kDynamic) {
      segments.LoaderTables = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
      continue;
    }
    if (!AddCoveredSegment(segments, LoadLittleEndian(header + 16, 8), offset,
                           file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)))) {
      return std::nullopt;
    }
  }
  return segments;
}

}  // namespace zantobel
