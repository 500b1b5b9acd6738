/*
 * Encodes values into fixed-layout records in memory and moves whole files to and from disk. The
 * Put functions overwrite bytes in place, low byte first, so the caller must size the record
 * beforehand.
 */
#include "bbs_fixture.h"

#include <cstdio>
#include <cstdlib>

#include "bbs/status_file.h"

namespace zantobel {

void PutShortString(std::span<std::uint8_t> record, std::size_t offset, std::string_view text) {
  record[offset] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) record[offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

void PutU8(std::span<std::uint8_t> record, std::size_t offset, std::uint8_t value) { record[offset] = value; }

void PutS16(std::span<std::uint8_t> record, std::size_t offset, std::int16_t value) {
  // Going through unsigned keeps the two's complement bits: -5 becomes 0xFFFB, stored as FB FF.
  const auto bits = static_cast<std::uint16_t>(value);
  record[offset] = static_cast<std::uint8_t>(bits);
  record[offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

void PutS32(std::span<std::uint8_t> record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  // 100000 is 0x000186A0, stored as A0 86 01 00.
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

Bytes StatusFileBytes(std::string_view data_path, std::string_view afiles_path) {
  // Zero filling leaves every byte outside the two strings 0.
  Bytes record(kStatusRecordSize, 0);
  PutShortString(record, kDataPathOffset, data_path);
  PutShortString(record, kAfilesPathOffset, afiles_path);
  return record;
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written =
      file != nullptr && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  // Closing flushes buffered bytes, so its failure counts as a failed write; it is tested before
  // written so that a short write still closes the file.
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
}

Bytes ReadFileBytes(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives the same empty result as an empty one.
  if (file == nullptr) return bytes;
  std::uint8_t block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return bytes;
}

}  // namespace zantobel
