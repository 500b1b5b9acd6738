/*
 * Moves gathered bytes out of the buffer, either onto the end of the memory Sink or through
 * WriteAll to Fd. WriteLarge flushes before it takes new bytes, which keeps them in order. Once
 * Failed is set, WriteThrough does nothing.
 */
#include "template/buffered_writer.h"

#include "platform/file_io.h"

namespace zantobel {
namespace {

void WriteThrough(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  if (writer.Failed) return;
  if (writer.Sink != nullptr) {
    writer.Sink->insert(writer.Sink->end(), data, data + size);
  } else if (WriteAll(writer.Fd, {data, size}) != 0) {
    writer.Failed = true;
  }
}

}  // namespace

BufferedWriter MakeWriter(FileHandle fd, std::size_t capacity) {
  BufferedWriter writer;
  writer.Fd = fd;
  writer.Buffer.reset(new std::uint8_t[capacity]);
  writer.Capacity = capacity;
  return writer;
}

BufferedWriter MakeMemoryWriter(std::vector<std::uint8_t>& sink, std::size_t capacity) {
  BufferedWriter writer = MakeWriter(kNoFile, capacity);
  writer.Sink = &sink;
  return writer;
}

bool FlushWriter(BufferedWriter& writer) {
  WriteThrough(writer, writer.Buffer.get(), writer.Used);
  // Emptied even after a failure, so WriteByte still finds room.
  writer.Used = 0;
  return !writer.Failed;
}

void WriteLarge(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  (void)FlushWriter(writer);  // a failure stays in Failed
  if (size >= writer.Capacity) {
    WriteThrough(writer, data, size);
  } else {
    // Fits from the start: Used is 0 and size is below Capacity.
    std::memcpy(writer.Buffer.get(), data, size);
    writer.Used = size;
  }
}

}  // namespace zantobel
