// A buffered byte writer over a file descriptor: bytes are gathered in a
// fixed buffer and handed to the system one buffer at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace zantobel {

struct BufferedWriter {
  int fd = -1;
  std::unique_ptr<std::uint8_t[]> buffer;  // not cleared, so only what is written becomes resident
  std::size_t capacity = 0;
  std::size_t used = 0;
  bool failed = false;  // a write stored fewer bytes than asked; later bytes are dropped
};

inline constexpr std::size_t kWriteBufferSize = 128 * 1024;

void StartWriter(BufferedWriter& writer, int fd, std::size_t capacity = kWriteBufferSize);

// Hands the gathered bytes to the system. Returns false once any write failed.
bool FlushWriter(BufferedWriter& writer);

void WriteLarge(BufferedWriter& writer, const std::uint8_t* data, std::size_t size);

inline void WriteBytes(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  if (size <= writer.capacity - writer.used) {
    std::memcpy(writer.buffer.get() + writer.used, data, size);
    writer.used += size;
  } else {
    WriteLarge(writer, data, size);
  }
}

inline void WriteByte(BufferedWriter& writer, std::uint8_t byte) {
  if (writer.used == writer.capacity) FlushWriter(writer);
  writer.buffer[writer.used++] = byte;
}

}  // namespace zantobel
