/*
 * Reads a whole binary into memory, checksums its read-only segments and overwrites the value
 * bytes behind its one marker. StampProgramFile runs the steps in order and returns at the first
 * failure, so the file is opened for writing only after its checks pass. WriteStamp relies on its
 * caller for the offset.
 */
#include "stamping.h"

#include <string.h>  // memmem

#include <cstdio>

#include "main/integrity.h"
#include "platform/posix/elf_segments.h"

namespace zantobel {
namespace {

const std::uint8_t* FindMarker(const std::uint8_t* from, const std::uint8_t* end) {
  const auto marker = StampMarker();
  const void* found = memmem(from, static_cast<std::size_t>(end - from), marker.data(), marker.size());
  return static_cast<const std::uint8_t*>(found);
}

bool WriteIntoFile(const std::string& path, std::size_t offset, std::span<const std::uint8_t> bytes) {
  // Mode "r+b" keeps the bytes around the stamp; "wb" would truncate the binary.
  std::FILE* file = std::fopen(path.c_str(), "r+b");
  if (file == nullptr) return false;
  const bool written = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
                       std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that it runs even after a failed write; it also flushes, so its own
  // failure counts.
  return std::fclose(file) == 0 && written;
}

}  // namespace

bool ReadProgramFile(const std::string& path, std::vector<std::uint8_t>& contents) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  contents.clear();
  std::uint8_t block[64 * 1024];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
    contents.insert(contents.end(), block, block + got);
  }
  // fread returns 0 at the end and on error alike; ferror tells them apart and has to run before
  // fclose.
  const bool read = std::ferror(file) == 0;
  return std::fclose(file) == 0 && read;
}

std::optional<std::size_t> FindSingleStamp(std::span<const std::uint8_t> file) {
  const std::uint8_t* end = file.data() + file.size();
  const std::uint8_t* marker = FindMarker(file.data(), end);
  // Searching again from marker + 1 also catches a second copy that overlaps the first.
  if (marker == nullptr || end - marker < static_cast<std::ptrdiff_t>(kStampMarkerSize + kStampValueSize) ||
      FindMarker(marker + 1, end) != nullptr) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(marker - file.data()) + kStampMarkerSize;
}

StampResult StampProgramFile(const std::string& path) {
  std::vector<std::uint8_t> file;
  if (!ReadProgramFile(path, file)) return StampResult::kUnreadable;
  const std::optional<ProgramSegments> segments = ReadOnlySegmentsOfFile(file);
  if (!segments || segments->Count == 0) return StampResult::kNotAnElfFile;
  const std::optional<std::size_t> value_offset = FindSingleStamp(file);
  if (!value_offset) return StampResult::kNoSingleStamp;
  return WriteStamp(path, *value_offset, *segments);
}

StampResult WriteStamp(const std::string& path, std::size_t value_offset, const ProgramSegments& segments) {
  std::uint64_t checksum = ProgramChecksum(segments);
  std::uint8_t value[kStampValueSize];
  // Stores the low byte first: a checksum of 0x0102 gives 02, then 01.
  for (std::uint8_t& byte : value) {
    byte = static_cast<std::uint8_t>(checksum);
    checksum >>= 8;
  }
  return WriteIntoFile(path, value_offset, value) ? StampResult::kStamped : StampResult::kUnwritable;
}

}  // namespace zantobel
