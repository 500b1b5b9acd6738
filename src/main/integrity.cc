#include "main/integrity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

namespace zantobel {

// The stamp in the binary. volatile keeps the compiler from folding the
// marker into code, so the marker bytes stand in the file exactly once.
extern volatile const std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize];
__attribute__((used)) volatile const std::uint8_t kIntegrityStamp[kStampMarkerSize + kStampValueSize] = {
    0x5A, 0x9C, 0x17, 0xE4, 0x3B, 0xD2, 0x71, 0x0F, 0xA6, 0x48, 0xC3, 0x2E, 0x95, 0x6D, 0xB0, 0x81,  // marker
    0, 0, 0, 0, 0, 0, 0, 0,  // checksum, written by the build
};

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;  // odd, so multiplying is one-to-one
constexpr int kLanes = 4;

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

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& contents) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  bool ok = fstat(fd, &info) == 0 && info.st_size > 0;
  if (ok) {
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok && done < contents.size()) {
      const ssize_t got = read(fd, contents.data() + done, contents.size() - done);
      if (got < 0 && errno == EINTR) continue;
      ok = got > 0;
      if (ok) done += static_cast<std::size_t>(got);
    }
  }
  close(fd);
  return ok;
}

}  // namespace

std::optional<std::size_t> FindStampValue(std::span<const std::uint8_t> file) {
  const auto marker = Marker();
  const auto first = std::search(file.begin(), file.end(), marker.begin(), marker.end());
  if (first == file.end()) return std::nullopt;
  const auto value = first + kStampMarkerSize;
  if (file.end() - value < static_cast<std::ptrdiff_t>(kStampValueSize)) return std::nullopt;
  if (std::search(first + 1, file.end(), marker.begin(), marker.end()) != file.end()) return std::nullopt;
  return static_cast<std::size_t>(value - file.begin());
}

std::uint64_t ProgramChecksum(std::span<const std::uint8_t> file) {
  // Four independent lanes keep the multiplier busy; the file length is in
  // the seed, so the zero padding of the last word cannot hide a change.
  std::uint64_t lanes[kLanes] = {file.size(), kMultiplier, ~file.size(), 0};
  const std::size_t whole_words = file.size() / 8;
  for (std::size_t word = 0; word < whole_words; ++word) {
    std::uint64_t value;
    std::memcpy(&value, file.data() + 8 * word, 8);
    if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
    lanes[word % kLanes] = Mix(lanes[word % kLanes], value);
  }
  lanes[0] = Mix(lanes[0], LoadWord(file.data() + 8 * whole_words, file.size() % 8));
  std::uint64_t state = lanes[0];
  for (int lane = 1; lane < kLanes; ++lane) state = Mix(state, lanes[lane]);
  return state ^ (state >> 32);
}

bool ProgramFileIsIntact(const std::string& path) {
  std::vector<std::uint8_t> file;
  if (!ReadWholeFile(path, file)) return false;
  const std::optional<std::size_t> value_offset = FindStampValue(file);
  if (!value_offset) return false;
  const std::uint64_t stamped = LoadWord(file.data() + *value_offset, kStampValueSize);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(*value_offset), kStampValueSize, 0);
  return ProgramChecksum(file) == stamped;
}

std::string StampProgramFile(const std::string& path) {
  std::vector<std::uint8_t> file;
  if (!ReadWholeFile(path, file)) return "cannot read " + path;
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
  const bool written = pwrite(fd, value, sizeof value, static_cast<off_t>(*value_offset)) ==
                       static_cast<ssize_t>(sizeof value);
  if (close(fd) != 0 || !written) return "cannot write " + path;
  return {};
}

}  // namespace zantobel
