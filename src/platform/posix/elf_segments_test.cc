// POSIX: the ELF program's segments as the self-check covers them.
#include "platform/posix/elf_segments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main/integrity.h"

namespace zantobel {
namespace {

std::uint64_t ChecksumOfSegment(std::span<const std::uint8_t> bytes, std::uint64_t file_offset) {
  ProgramSegments segments;
  EXPECT_TRUE(AddCoveredSegment(segments, 0x1000, file_offset, bytes));
  return ProgramChecksum(segments);
}

TEST(ElfSegments, OnlyTheElfHeadersSectionFieldsAreLeftOut) {
  // The segment that starts the file holds the ELF header: e_shoff (40-47),
  // e_shentsize, e_shnum and e_shstrndx (58-63) change when a file is stripped.
  std::vector<std::uint8_t> data(256, 0x55);
  const std::uint8_t magic[] = {0x7F, 'E', 'L', 'F'};
  std::copy(std::begin(magic), std::end(magic), data.begin());
  const std::uint64_t reference = ChecksumOfSegment(data, 0);
  for (std::size_t i = 0; i < 128; ++i) {
    data[i] ^= 0xFF;
    const bool section_field = (i >= 40 && i < 48) || (i >= 58 && i < 64);
    EXPECT_EQ(ChecksumOfSegment(data, 0) == reference, section_field) << i;
    data[i] ^= 0xFF;
  }
}

TEST(ElfSegments, ASegmentWithoutElfHeaderIsCoveredWhole) {
  // One that starts the file but holds no ELF header has no fields to leave out.
  std::vector<std::uint8_t> data(256, 0x55);
  const std::uint64_t reference = ChecksumOfSegment(data, 0);
  for (std::size_t i = 0; i < 128; ++i) {
    data[i] ^= 0xFF;
    EXPECT_NE(ChecksumOfSegment(data, 0), reference) << i;
    data[i] ^= 0xFF;
  }
}

}  // namespace
}  // namespace zantobel
