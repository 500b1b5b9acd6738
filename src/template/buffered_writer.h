// A buffered byte writer over a file descriptor: bytes are gathered in a
// fixed buffer and handed to the system one buffer at a time.
//
// Invariant: Used <= Capacity, and Buffer[0, Used) are the gathered bytes
// not yet written. After a failed write, Failed stays set and every later
// byte is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/file_io.h"

namespace zantobel {

struct BufferedWriter {
  FileHandle Fd;
  std::vector<std::uint8_t>* Sink = nullptr;  // when set, the bytes go here instead of to Fd
  std::unique_ptr<std::uint8_t[]> Buffer;     // not cleared, so only what is written becomes resident
  std::size_t Capacity = 0;
  std::size_t Used = 0;
  bool Failed = false;
};

inline constexpr std::size_t kWriteBufferSize = kFileBufferSize;

// A writer to fd with a buffer of capacity bytes.
BufferedWriter MakeWriter(FileHandle fd, std::size_t capacity = kWriteBufferSize);

// A writer into sink, which grows with what is written.
BufferedWriter MakeMemoryWriter(std::vector<std::uint8_t>& sink, std::size_t capacity = kWriteBufferSize);

// Hands the gathered bytes to the system. Returns false once any write failed.
[[nodiscard]] bool FlushWriter(BufferedWriter& writer);

// Writes bytes that do not fit the free room: flushes, then writes them or gathers them.
void WriteLarge(BufferedWriter& writer, const std::uint8_t* data, std::size_t size);

// As many bytes as the buffer holds go to the system as they lie where the
// platform takes that over a copy (kWholeBuffersWrittenAsRead).
inline void WriteBytes(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  if (size <= writer.Capacity - writer.Used && (!kWholeBuffersWrittenAsRead || size < writer.Capacity)) {
    std::memcpy(writer.Buffer.get() + writer.Used, data, size);
    writer.Used += size;
  } else {
    WriteLarge(writer, data, size);
  }
}

inline void WriteBytes(BufferedWriter& writer, std::span<const std::uint8_t> bytes) {
  WriteBytes(writer, bytes.data(), bytes.size());
}

inline void WriteByte(BufferedWriter& writer, std::uint8_t byte) {
  if (writer.Used == writer.Capacity) (void)FlushWriter(writer);  // a failure stays in Failed
  writer.Buffer[writer.Used++] = byte;
}

// The free room after the gathered bytes when it holds at least size bytes,
// else nullptr. Bytes stored there are gathered once Commit counts them;
// storing more than are counted is how a short text is copied in one
// fixed-size move.
inline std::uint8_t* Room(BufferedWriter& writer, std::size_t size) {
  return writer.Capacity - writer.Used >= size ? writer.Buffer.get() + writer.Used : nullptr;
}

inline void Commit(BufferedWriter& writer, std::size_t count) { writer.Used += count; }

}  // namespace zantobel
