// TemplateReader: a buffered, sequential byte reader over the template with
// the end-of-file rules of a DOS text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zantobel {

inline constexpr std::uint8_t kDosEndOfFile = 0x1A;
inline constexpr std::size_t kReadBufferSize = 128 * 1024;
// Bytes past the last read one that may be loaded (never used), so short
// runs can be copied with one fixed-size move.
inline constexpr std::size_t kReadSlack = 64;

struct TemplateReader {
  int fd = -1;
  // capacity bytes, then kReadSlack; not cleared, so only what is read becomes resident
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t capacity = 0;
  std::size_t position = 0;  // next byte in buffer
  std::size_t end = 0;       // bytes in buffer
  bool exhausted = false;    // the file has no more bytes (or a read failed)
  bool failed = false;       // a read failed
};

void StartReader(TemplateReader& reader, int fd, std::size_t capacity = kReadBufferSize);

// Reads the next block. Returns false when no byte is left.
bool RefillReader(TemplateReader& reader);

// The next byte, consumed. With no byte left: 0x1A, and nothing moves,
// however often it is called.
inline std::uint8_t Next(TemplateReader& reader) {
  if (reader.position == reader.end && !RefillReader(reader)) return kDosEndOfFile;
  return reader.buffer[reader.position++];
}

// True when no byte is left or the next one is 0x1A, which ends a DOS text
// file (Next still returns and consumes it).
inline bool AtEnd(TemplateReader& reader) {
  if (reader.position == reader.end && !RefillReader(reader)) return true;
  return reader.buffer[reader.position] == kDosEndOfFile;
}

}  // namespace zantobel
