#include "main/integrity.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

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
constexpr std::size_t kElfHeaderSize = 64;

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

// e_shoff, e_shentsize, e_shnum and e_shstrndx: strip and objcopy rewrite them.
std::array<std::uint8_t, kElfHeaderSize> HeaderWithoutSectionFields(const std::uint8_t* header) {
  std::array<std::uint8_t, kElfHeaderSize> copy;
  std::memcpy(copy.data(), header, kElfHeaderSize);
  std::fill(copy.begin() + 40, copy.begin() + 48, 0);
  std::fill(copy.begin() + 58, copy.begin() + 64, 0);
  return copy;
}

constexpr std::uint8_t kElfMagic[] = {0x7F, 'E', 'L', 'F'};

// Only an ELF file has section fields to leave out; a DOS program's image is covered whole.
bool IsElfFile(std::span<const std::uint8_t> bytes) {
  return std::equal(std::begin(kElfMagic), std::end(kElfMagic), bytes.begin());
}

std::array<std::uint8_t, kStampMarkerSize> Marker() {
  std::array<std::uint8_t, kStampMarkerSize> marker;
  for (std::size_t i = 0; i < kStampMarkerSize; ++i) marker[i] = kIntegrityStamp[i];
  return marker;
}

const std::uint8_t* FindMarker(const std::uint8_t* from, const std::uint8_t* end) {
  const auto marker = Marker();
  const void* found = memmem(from, static_cast<std::size_t>(end - from), marker.data(), marker.size());
  return static_cast<const std::uint8_t*>(found);
}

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

// Mixes in what the loader leaves of the dynamic section: every entry's
// tag, which says what the loader does with the entry (a changed one may
// skip the static constructors), and the value where the loader keeps it.
ZANTOBEL_READS_RAW_MEMORY std::uint64_t MixDynamicSection(std::uint64_t state, std::span<const std::uint8_t> dynamic) {
  for (std::size_t at = 0; dynamic.size() - at >= kDynamicEntrySize; at += kDynamicEntrySize) {
    const std::uint64_t tag = LoadWord(&dynamic[at]);
    state = Mix(state, tag);
    state = Mix(state, IsLoadersConstant(tag) ? LoadWord(&dynamic[at + 8]) : 0);
  }
  return state;
}

}  // namespace

std::uint64_t ProgramChecksum(const ProgramSegments& segments) {
  std::uint64_t state = Mix(kMultiplier, segments.Count);
  for (std::size_t i = 0; i < segments.Count; ++i) {
    const ProgramSegment& segment = segments.Segment[i];
    std::span<const std::uint8_t> bytes = segment.Bytes;
    std::uint64_t address = segment.Address;
    if (segment.FileOffset == 0 && bytes.size() >= kElfHeaderSize && IsElfFile(bytes)) {
      state = Mix(state, ChecksumBytes(HeaderWithoutSectionFields(bytes.data()), address));
      bytes = bytes.subspan(kElfHeaderSize);
      address += kElfHeaderSize;
    }
    state = Mix(state, ChecksumBytes(bytes, address));
  }
  if constexpr (kProgramHasDynamicSection) state = MixDynamicSection(state, segments.DynamicSection);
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
      segments.DynamicSection = file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
      continue;
    }
    if (segments.Count == kMaxProgramSegments) return std::nullopt;
    segments.Segment[segments.Count++] = {
        LoadLittleEndian(header + 16, 8), offset,
        file.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))};
  }
  return segments;
}

std::optional<std::size_t> FindSingleStamp(std::span<const std::uint8_t> file) {
  const std::uint8_t* end = file.data() + file.size();
  const std::uint8_t* marker = FindMarker(file.data(), end);
  if (marker == nullptr || end - marker < static_cast<std::ptrdiff_t>(kStampMarkerSize + kStampValueSize) ||
      FindMarker(marker + 1, end) != nullptr) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(marker - file.data()) + kStampMarkerSize;
}

StampResult StampProgramFile(const std::string& path) {
  std::vector<std::uint8_t> file;
  if (ReadWholeFile(path, file) != 0) return StampResult::kUnreadable;
  const std::optional<ProgramSegments> segments = ReadOnlySegmentsOfFile(file);
  if (!segments || segments->Count == 0) return StampResult::kNotAnElfFile;
  const std::optional<std::size_t> value_offset = FindSingleStamp(file);
  if (!value_offset) return StampResult::kNoSingleStamp;
  return WriteStamp(path, *value_offset, *segments);
}

StampResult WriteStamp(const std::string& path, std::size_t value_offset, const ProgramSegments& segments) {
  std::uint64_t checksum = ProgramChecksum(segments);
  std::uint8_t value[kStampValueSize];
  for (std::uint8_t& byte : value) {
    byte = static_cast<std::uint8_t>(checksum);
    checksum >>= 8;
  }
  return WriteIntoFile(path, value_offset, value) != 0 ? StampResult::kUnwritable : StampResult::kStamped;
}

}  // namespace zantobel
