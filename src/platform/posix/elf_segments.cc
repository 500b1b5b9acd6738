// POSIX: the ELF program's segments as the self-check covers them (see elf_segments.h).
#include "platform/posix/elf_segments.h"

#include <algorithm>
#include <iterator>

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

std::uint64_t LoadLittleEndian(const std::uint8_t* p, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

bool AddPiece(ProgramSegments& segments, std::uint64_t address, std::uint64_t file_offset,
              std::span<const std::uint8_t> bytes) {
  if (segments.Count == kMaxProgramSegments) return false;
  segments.Segment[segments.Count++] = {address, file_offset, bytes};
  return true;
}

}  // namespace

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
  constexpr std::uint32_t kLoadable = 1, kWritable = 2;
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
    if (type != kLoadable || (flags & kWritable) != 0) continue;
    const std::uint64_t offset = LoadLittleEndian(header + 8, 8), size = LoadLittleEndian(header + 32, 8);
    if (offset > file.size() || size > file.size() - offset) return std::nullopt;
    if (!AddCoveredSegment(segments, LoadLittleEndian(header + 16, 8), offset,
                           file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size)))) {
      return std::nullopt;
    }
  }
  return segments;
}

}  // namespace zantobel
