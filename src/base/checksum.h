// The arithmetic of the program's self-check: a checksum of bytes as they
// lie in memory, mixed word by word. Each step is a one-to-one function of
// its state, so a single changed byte always changes the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The check reads the program's memory whole, across the guard zones that
// AddressSanitizer places between objects in a sanitizer build: what it
// reads is bytes, not objects, so the reads are not instrumented.
#define ZANTOBEL_READS_RAW_MEMORY __attribute__((no_sanitize("address")))

namespace zantobel {

inline constexpr std::uint64_t kChecksumSeed = 0x9E3779B97F4A7C15ULL;  // odd, so multiplying is one-to-one

// state with word mixed in.
[[nodiscard]] constexpr std::uint64_t MixIntoChecksum(std::uint64_t state, std::uint64_t word) {
  const std::uint64_t x = state ^ word;
  return ((x << 29) | (x >> 35)) * kChecksumSeed;
}

// The checksum of bytes that lie at address: the address and the length are
// in it, so neither a moved block nor one of another length gives the same.
[[nodiscard]] std::uint64_t ChecksumOfBytes(std::span<const std::uint8_t> bytes, std::uint64_t address);

// The 8 bytes at p as a little-endian number, from any address.
[[nodiscard]] std::uint64_t LoadWordAt(const std::uint8_t* p);

// The size (at most 8) bytes at p as a little-endian number.
[[nodiscard]] ZANTOBEL_READS_RAW_MEMORY inline std::uint64_t LoadLittleEndian(const std::uint8_t* p, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

}  // namespace zantobel
