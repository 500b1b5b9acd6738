#include "main/integrity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

namespace zantobel {

// The stamp in the binary. volatile keeps the compiler from folding the
// marker into code, so the marker bytes stand in the file exactly once.
extern volatile const std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize];
__attribute__((used)) volatile const std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize] = {
    0x5A, 0x9C, 0x17, 0xE4, 0x3B, 0xD2, 0x71, 0x0F, 0xA6, 0x48, 0xC3, 0x2E, 0x95, 0x6D, 0xB0, 0x81,  // marker
    0,    0,    0,    0,    0,    0,    0,    0,  // checksum, written by the build
};

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;  // odd, so multiplying is one-to-one

std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

std::uint64_t Mix(std::uint64_t state, std::uint64_t word) { return RotateLeft(state ^ word, 29) * kMultiplier; }

std::uint64_t LoadWord(const std::uint8_t* p, std::size_t size) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < size; ++i) word |= static_cast<std::uint64_t>(p[i]) << (8 * i);
  return word;
}

std::array<std::uint8_t, kStampMarkerSize> Marker() {
  std::array<std::uint8_t, kStampMarkerSize> marker;
  for (std::size_t i = 0; i < kStampMarkerSize; ++i) marker[i] = kIntegrityStamp[i];
  return marker;
}

// The whole file in one read, into memory that is not cleared first.
struct FileContents {
  std::unique_ptr<std::uint8_t[]> bytes;
  std::size_t size = 0;
  std::span<std::uint8_t> span() const { return {bytes.get(), size}; }
};

bool ReadWholeFile(const std::string& path, FileContents& contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && info.st_size > 0;
  if (ok) {
    contents.size = static_cast<std::size_t>(info.st_size);
    contents.bytes.reset(new std::uint8_t[contents.size]);
    std::size_t done = 0;
    while (ok && done < contents.size) {
      const ssize_t got = read(fd, contents.bytes.get() + done, contents.size - done);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;
      if (ok) done += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return ok;
}

const std::uint8_t* FindMarker(const std::uint8_t* from, const std::uint8_t* end) {
  const auto marker = Marker();
  const void* found = memmem(from, static_cast<std::size_t>(end - from), marker.data(), marker.size());
  return static_cast<const std::uint8_t*>(found);
}

std::uint64_t LoadLittleEndian64(const std::uint8_t* p) {
  std::uint64_t value;
  std::memcpy(&value, p, 8);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

// The offset of the value after the first marker, if the file holds one.
std::optional<std::size_t> FirstStampValue(std::span<const std::uint8_t> file) {
  const std::uint8_t* end = file.data() + file.size();
  const std::uint8_t* marker = FindMarker(file.data(), end);
  if (marker == nullptr || end - marker < static_cast<std::ptrdiff_t>(kStampMarkerSize + kStampValueSize)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(marker - file.data()) + kStampMarkerSize;
}

}  // namespace

std::optional<std::size_t> FindStampValue(std::span<const std::uint8_t> file) {
  const std::optional<std::size_t> value = FirstStampValue(file);
  if (!value) return std::nullopt;
  const std::uint8_t* after_first_marker = file.data() + *value - kStampMarkerSize + 1;
  if (FindMarker(after_first_marker, file.data() + file.size()) != nullptr) return std::nullopt;
  return value;
}

std::uint64_t ProgramChecksum(std::span<const std::uint8_t> file) {
  // Four independent lanes keep the multiplier busy; the file length is in
  // the seed, so the zero padding of the last word cannot hide a change.
  std::uint64_t lane0 = file.size(), lane1 = kMultiplier, lane2 = ~file.size(), lane3 = 0;
  const std::uint8_t* p = file.data();
  const std::uint8_t* const end = p + file.size();
  for (; end - p >= 32; p += 32) {
    lane0 = Mix(lane0, LoadLittleEndian64(p));
    lane1 = Mix(lane1, LoadLittleEndian64(p + 8));
    lane2 = Mix(lane2, LoadLittleEndian64(p + 16));
    lane3 = Mix(lane3, LoadLittleEndian64(p + 24));
  }
  for (; end - p >= 8; p += 8) lane0 = Mix(lane0, LoadLittleEndian64(p));
  lane0 = Mix(lane0, LoadWord(p, static_cast<std::size_t>(end - p)));
  const std::uint64_t state = Mix(Mix(Mix(lane0, lane1), lane2), lane3);
  return state ^ (state >> 32);
}

bool ProgramFileIsIntact(const std::string& path) {
  FileContents contents;
  if (!ReadWholeFile(path, contents)) return false;
  const std::span<std::uint8_t> file = contents.span();
  // The marker was unique when the build stamped it; the first one found is the stamp.
  const std::optional<std::size_t> value_offset = FirstStampValue(file);
  if (!value_offset) return false;
  std::uint8_t* value = file.data() + *value_offset;
  const std::uint64_t stamped = LoadWord(value, kStampValueSize);
  std::fill_n(value, kStampValueSize, 0);
  return ProgramChecksum(file) == stamped;
}

std::string StampProgramFile(const std::string& path) {
  FileContents contents;
  if (!ReadWholeFile(path, contents)) return "cannot read " + path;
  const std::span<std::uint8_t> file = contents.span();
  const std::optional<std::size_t> value_offset = FindStampValue(file);
  if (!value_offset) return "no single integrity stamp in " + path;
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(*value_offset), kStampValueSize, 0);
  std::uint64_t checksum = ProgramChecksum(file);
  std::uint8_t value[kStampValueSize];
  for (std::uint8_t& byte : value) {
    byte = static_cast<std::uint8_t>(checksum);
    checksum >>= 8;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return "cannot write " + path;
  const bool written =
      pwrite(fd, value, sizeof value, static_cast<off_t>(*value_offset)) == static_cast<ssize_t>(sizeof value);
  if (close(fd) != 0 || !written) return "cannot write " + path;
  return {};
}

}  // namespace zantobel
