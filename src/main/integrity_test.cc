/*
 * Checks that ProgramChecksum notices changes to a segment's bytes, using made-up segments instead
 * of the loaded program. Each test takes a reference checksum, alters one byte, expects a
 * different result and undoes the change, so every case starts from the same data.
 */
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
    // Seven deltas, 1 to 223: none is 0 modulo 256, so the byte really changes.
    for (unsigned delta = 1; delta < 256; delta += 37) {
      data[i] = static_cast<std::uint8_t>(data[i] + delta);
      EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference) << i;
      data[i] = static_cast<std::uint8_t>(data[i] - delta);
    }
  }
  // Length must count too, even when the added byte is zero.
  data.push_back(0);  // the same bytes and a zero
  EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference);
}

TEST(ProgramChecksum, SeesTheLastByteOfASegmentOfAnyLength) {
  // The bytes after the last whole 8-byte word count as much as the rest.
  for (std::size_t size = 1; size <= 72; ++size) {
    std::vector<std::uint8_t> data(size, 0xA5);
    const std::uint64_t reference = ProgramChecksum(OneSegment(data, 0x2000));
    // Lowest and highest bit: 0xA5 becomes 0xA4, then 0x25.
    for (unsigned flip : {0x01u, 0x80u}) {
      data.back() ^= static_cast<std::uint8_t>(flip);
      EXPECT_NE(ProgramChecksum(OneSegment(data, 0x2000)), reference) << size;
      data.back() ^= static_cast<std::uint8_t>(flip);
    }
  }
}

}  // namespace
}  // namespace zantobel
