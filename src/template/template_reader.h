// TemplateReader: a buffered, sequential byte reader over the template with
// the end-of-file rules of a DOS text file.
//
// Invariant: Position <= End <= Capacity, and Buffer[Position, End) are the
// bytes read from the file and not yet consumed. The kReadSlack bytes after
// Buffer[End] may be loaded (never used), so that a short run can be copied
// with one fixed-size move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/file_io.h"

namespace zantobel {

inline constexpr std::uint8_t kDosEndOfFile = 0x1A;
inline constexpr std::size_t kReadBufferSize = kFileBufferSize;
inline constexpr std::size_t kReadSlack = 64;

struct TemplateReader {
  FileHandle Fd;
  std::unique_ptr<std::uint8_t[]> Buffer;  // Capacity bytes, then kReadSlack; not cleared
  std::size_t Capacity = 0;
  std::size_t Position = 0;
  std::size_t End = 0;
  std::uint64_t BufferStart = 0;  // the template offset of Buffer[0]
  // What is left of the size the file had when it was opened: no more is
  // read, so a file that grows, or one of /proc that says 0 and has
  // endless bytes, is read as it stood. A file that ends sooner has been
  // cut while it was read, which fails the read.
  std::uint64_t Unread = UINT64_MAX;
  bool Exhausted = false;  // the file has no more bytes (or a read failed)
  bool Failed = false;     // a read failed, or the file ended before its size
};

// A reader of fd with a buffer of capacity bytes; set Unread to the file's
// size as it was opened (OpenForReading gives it).
TemplateReader MakeReader(FileHandle fd, std::size_t capacity = kReadBufferSize);

// A reader of bytes held in memory.
TemplateReader MakeMemoryReader(std::span<const std::uint8_t> bytes);

// Reads the next block. Returns false when no byte is left.
[[nodiscard]] bool RefillReader(TemplateReader& reader);

// The next byte, consumed. With no byte left: 0x1A, and nothing moves,
// however often it is called.
inline std::uint8_t Next(TemplateReader& reader) {
  if (reader.Position == reader.End && !RefillReader(reader)) return kDosEndOfFile;
  return reader.Buffer[reader.Position++];
}

// True when no byte is left or the next one is 0x1A, which ends a DOS text
// file (Next still returns and consumes it).
inline bool AtEnd(TemplateReader& reader) {
  if (reader.Position == reader.End && !RefillReader(reader)) return true;
  return reader.Buffer[reader.Position] == kDosEndOfFile;
}

// The bytes read and not yet consumed; up to kReadSlack bytes past their end may be loaded.
inline std::span<const std::uint8_t> Buffered(const TemplateReader& reader) {
  return {reader.Buffer.get() + reader.Position, reader.End - reader.Position};
}

// Consumes count of the buffered bytes.
inline void Consume(TemplateReader& reader, std::size_t count) { reader.Position += count; }

// The template offset of the next byte: how many have been consumed.
inline std::uint64_t Consumed(const TemplateReader& reader) { return reader.BufferStart + reader.Position; }

}  // namespace zantobel
