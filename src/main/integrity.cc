#include "main/integrity.h"

#include <bit>

namespace zantobel {

// The stamp in the binary, in writable data so that it lies outside the
// segments it covers. volatile keeps the compiler from folding the marker
// into code, so the marker bytes stand in the file exactly once.
extern volatile std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize];
__attribute__((used)) volatile std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize] = {
    0x5A, 0x9C, 0x17, 0xE4, 0x3B, 0xD2, 0x71, 0x0F, 0xA6, 0x48, 0xC3, 0x2E, 0x95, 0x6D, 0xB0, 0x81,  // marker
    0,    0,    0,    0,    0,    0,    0,    0,  // checksum, written by the build
};

namespace {

// The check reads the program's segments whole, across the guard zones that
// AddressSanitizer places between objects in a sanitizer build: what it
// reads is bytes, not objects, so the reads are not instrumented.
#define ZANTOBEL_READS_RAW_MEMORY __attribute__((no_sanitize("address")))

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;  // odd, so multiplying is one-to-one

std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

std::uint64_t Mix(std::uint64_t state, std::uint64_t word) { return RotateLeft(state ^ word, 29) * kMultiplier; }

ZANTOBEL_READS_RAW_MEMORY std::uint64_t LoadLittleEndian(const std::uint8_t* p, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

// An 8-byte load from any address; not through memcpy, which the sanitizer intercepts.
typedef std::uint64_t __attribute__((may_alias, aligned(1))) UnalignedWord;

ZANTOBEL_READS_RAW_MEMORY std::uint64_t LoadWord(const std::uint8_t* p) {
  std::uint64_t value = *reinterpret_cast<const UnalignedWord*>(p);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// The checksum of bytes that lie at address. Four independent lanes keep
// the multiplier busy; address and length are in the seed, so neither a
// moved block nor the zero padding of the last word can hide a change.
ZANTOBEL_READS_RAW_MEMORY std::uint64_t ChecksumBytes(std::span<const std::uint8_t> bytes, std::uint64_t address) {
  const std::uint64_t size = bytes.size();  // 64 bits whatever the width of size_t
  std::uint64_t lane0 = size, lane1 = kMultiplier ^ address, lane2 = ~size, lane3 = address;
  const std::uint8_t* p = bytes.data();
  const std::uint8_t* const end = p + bytes.size();
  for (; end - p >= 32; p += 32) {
    lane0 = Mix(lane0, LoadWord(p));
    lane1 = Mix(lane1, LoadWord(p + 8));
    lane2 = Mix(lane2, LoadWord(p + 16));
    lane3 = Mix(lane3, LoadWord(p + 24));
  }
  for (; end - p >= 8; p += 8) lane0 = Mix(lane0, LoadWord(p));
  lane0 = Mix(lane0, LoadLittleEndian(p, static_cast<std::size_t>(end - p)));
  return Mix(Mix(Mix(lane0, lane1), lane2), lane3);
}

}  // namespace

std::uint64_t ProgramChecksum(const ProgramSegments& segments) {
  std::uint64_t state = Mix(kMultiplier, segments.Count);
  for (std::size_t i = 0; i < segments.Count; ++i) {
    state = Mix(state, ChecksumBytes(segments.Segment[i].Bytes, segments.Segment[i].Address));
  }
  return state ^ (state >> 32);
}

bool ProgramIsIntact() {
  const ProgramSegments segments = LoadedReadOnlySegments();
  if (segments.Count == 0) return false;
  std::uint64_t stamped = 0;
  for (std::size_t i = 0; i < kStampValueSize; ++i) {
    stamped |= static_cast<std::uint64_t>(kIntegrityStamp[kStampMarkerSize + i]) << (8 * i);
  }
  return ProgramChecksum(segments) == stamped;
}

std::array<std::uint8_t, kStampMarkerSize> StampMarker() {
  std::array<std::uint8_t, kStampMarkerSize> marker;
  for (std::size_t i = 0; i < kStampMarkerSize; ++i) marker[i] = kIntegrityStamp[i];
  return marker;
}

}  // namespace zantobel
