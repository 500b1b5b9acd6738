#include "main/integrity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zantobel {
namespace {

ProgramSegments OneSegment(std::span<const std::uint8_t> bytes, std::uint64_t file_offset) {
  ProgramSegments segments;
  segments.Segment[0] = {0x1000, file_offset, bytes};
  segments.Count = 1;
  return segments;
}

TEST(ProgramChecksum, SeesEverySingleByteChange) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const std::uint64_t reference = ProgramChecksum(OneSegment(data, 0x2000));
  for (std::size_t i = 0; i < data.size(); ++i) {
    for (unsigned delta = 1; delta < 256; delta += 37) {
      data[i] = static_cast<std::uint8_t>(data[i] + delta);
      EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference) << i;
      data[i] = static_cast<std::uint8_t>(data[i] - delta);
    }
  }
  data.push_back(0);  // the same bytes and a zero
  EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference);
}

TEST(ProgramChecksum, SeesTheLastByteOfASegmentOfAnyLength) {
  // The bytes after the last whole 8-byte word count as much as the rest.
  for (std::size_t size = 1; size <= 72; ++size) {
    std::vector<std::uint8_t> data(size, 0xA5);
    const std::uint64_t reference = ProgramChecksum(OneSegment(data, 0x2000));
    for (unsigned flip : {0x01u, 0x80u}) {
      data.back() ^= static_cast<std::uint8_t>(flip);
      EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference) << size;
      data.back() ^= static_cast<std::uint8_t>(flip);
    }
  }
}

TEST(ProgramChecksum, LeavesOutOnlyTheElfHeadersSectionFields) {
  // The segment that starts the file holds the ELF header: e_shoff (40-47),
  // e_shentsize, e_shnum and e_shstrndx (58-63) change when a file is stripped.
  std::vector<std::uint8_t> data(256, 0x55);
  const std::uint8_t magic[] = {0x7F, 'E', 'L', 'F'};
  std::copy(std::begin(magic), std::end(magic), data.begin());
  const std::uint64_t reference = ProgramChecksum(OneSegment(data, 0));
  for (std::size_t i = 0; i < 128; ++i) {
    data[i] ^= 0xFF;
    const bool section_field = (i >= 40 && i < 48) || (i >= 58 && i < 64);
    EXPECT_EQ(ProgramChecksum(OneSegment(data, 0)) == reference, section_field) << i;
    data[i] ^= 0xFF;
  }
}

TEST(ProgramChecksum, CoversAnImageWithoutElfHeaderWhole) {
  // A DOS program's image starts its file too, and has no fields to leave out.
  std::vector<std::uint8_t> data(256, 0x55);
  const std::uint64_t reference = ProgramChecksum(OneSegment(data, 0));
  for (std::size_t i = 0; i < 128; ++i) {
    data[i] ^= 0xFF;
    EXPECT_NE(ProgramChecksum(OneSegment(data, 0)), reference) << i;
    data[i] ^= 0xFF;
  }
}

}  // namespace
}  // namespace zantobel
