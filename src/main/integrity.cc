#include "main/integrity.h"

#include "base/checksum.h"

namespace zantobel {

// The stamp in the binary, in writable data so that it lies outside the
// segments it covers. volatile keeps the compiler from folding the marker
// into code, so the marker bytes stand in the file exactly once.
extern volatile std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize];
__attribute__((used)) volatile std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize] = {
    0x5A, 0x9C, 0x17, 0xE4, 0x3B, 0xD2, 0x71, 0x0F, 0xA6, 0x48, 0xC3, 0x2E, 0x95, 0x6D, 0xB0, 0x81,  // marker
    0,    0,    0,    0,    0,    0,    0,    0,  // checksum, written by the build
};

std::uint64_t ProgramChecksum(const ProgramSegments& segments) {
  std::uint64_t state = MixIntoChecksum(kChecksumSeed, segments.Count);
  for (std::size_t i = 0; i < segments.Count; ++i) {
    state = MixIntoChecksum(state, ChecksumOfBytes(segments.Segment[i].Bytes, segments.Segment[i].Address));
  }
  state = MixLoaderTables(state, segments.LoaderTables);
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
