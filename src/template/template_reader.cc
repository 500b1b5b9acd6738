#include "template/template_reader.h"

#include <unistd.h>

#include <cerrno>

namespace zantobel {

void StartReader(TemplateReader& reader, int fd, std::size_t capacity) {
  reader.fd = fd;
  reader.buffer.reset(new std::uint8_t[capacity + kReadSlack]);
  reader.capacity = capacity;
  reader.position = reader.end = 0;
  reader.exhausted = reader.failed = false;
}

bool RefillReader(TemplateReader& reader) {
  reader.position = reader.end = 0;
  while (!reader.exhausted) {
    const ssize_t got = read(reader.fd, reader.buffer.get(), reader.capacity);
    if (got > 0) {
      reader.end = static_cast<std::size_t>(got);
      return true;
    }
    if (got < 0 && errno == EINTR) continue;
    reader.exhausted = true;
    reader.failed = got < 0;
  }
  return false;
}

}  // namespace zantobel
