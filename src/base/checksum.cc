#include "base/checksum.h"

#include <bit>

namespace zantobel {
namespace {

// An 8-byte load from any address; not through memcpy, which the sanitizer intercepts.
typedef std::uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;

ZANTOBEL_READS_RAW_MEMORY std::uint64_t LoadWord(const std::uint8_t* p) {
  std::uint64_t value = *reinterpret_cast<const UnalignedWord*>(p);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

}  // namespace

std::uint64_t LoadWordAt(const std::uint8_t* p) { return LoadWord(p); }

// Four independent lanes keep the multiplier busy; address and length are
// in the seed, so neither a moved block nor the zero padding of the last
// word can hide a change.
ZANTOBEL_READS_RAW_MEMORY std::uint64_t ChecksumOfBytes(std::span<const std::uint8_t> bytes, std::uint64_t address) {
  const std::uint64_t size = bytes.size();  // 64 bits whatever the width of size_t
  std::uint64_t lane0 = size, lane1 = kChecksumSeed ^ address, lane2 = ~size, lane3 = address;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  for (; end - p >= 32; p += 32) {
    lane0 = MixIntoChecksum(lane0, LoadWord(p));
    lane1 = MixIntoChecksum(lane1, LoadWord(p + 8));
    lane2 = MixIntoChecksum(lane2, LoadWord(p + 16));
    lane3 = MixIntoChecksum(lane3, LoadWord(p + 24));
  }
  for (; end - p >= 8; p += 8) lane0 = MixIntoChecksum(lane0, LoadWord(p));
  lane0 = MixIntoChecksum(lane0, LoadLittleEndian(p, static_cast<std::size_t>(end - p)));
  return MixIntoChecksum(MixIntoChecksum(MixIntoChecksum(lane0, lane1), lane2), lane3);
}

}  // namespace zantobel
