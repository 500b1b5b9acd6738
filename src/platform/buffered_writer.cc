/*
 * Empties the buffer into the descriptor when it fills or on request. The first failed write sets
 * failed, and from then on WriteAll drops everything until StartWriter resets the writer.
 */
#include "platform/buffered_writer.h"

#include <unistd.h>

#include <cerrno>

namespace zantobel {
namespace {

void WriteAll(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  while (size > 0 && !writer.failed) {
    const ssize_t written = write(writer.fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A result of 0 counts as failure too, or the loop might never end.
    if (written <= 0) {
      writer.failed = true;
      break;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

void StartWriter(BufferedWriter& writer, int fd, std::size_t capacity) {
  writer.fd = fd;
  writer.buffer.reset(new std::uint8_t[capacity]);
  writer.capacity = capacity;
  writer.used = 0;
  writer.failed = false;
}

bool FlushWriter(BufferedWriter& writer) {
  WriteAll(writer, writer.buffer.get(), writer.used);
  writer.used = 0;
  return !writer.failed;
}

void WriteLarge(BufferedWriter& writer, const std::uint8_t* data, std::size_t size) {
  // Pending bytes go first to keep the order; used is then 0 even after a failure, so smaller data
  // fits.
  FlushWriter(writer);
  if (size >= writer.capacity) {
    WriteAll(writer, data, size);
  } else {
    std::memcpy(writer.buffer.get(), data, size);
    writer.used = size;
  }
}

}  // namespace zantobel
