#include "template/template_reader.h"

#include <algorithm>

#include "platform/file_io.h"

namespace zantobel {

TemplateReader MakeReader(FileHandle fd, std::size_t capacity) {
  TemplateReader reader;
  reader.Fd = fd;
  reader.Buffer.reset(new std::uint8_t[capacity + kReadSlack]);
  reader.Capacity = capacity;
  return reader;
}

TemplateReader MakeMemoryReader(std::span<const std::uint8_t> bytes) {
  TemplateReader reader = MakeReader(kNoFile, bytes.size());
  std::copy(bytes.begin(), bytes.end(), reader.Buffer.get());
  reader.End = bytes.size();
  reader.Exhausted = true;  // everything is in the buffer
  return reader;
}

bool RefillReader(TemplateReader& reader) {
  reader.BufferStart += reader.End;
  reader.Position = reader.End = 0;
  if (reader.Exhausted) return false;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(reader.Capacity, reader.Unread));
  const long got = wanted == 0 ? 0 : ReadSome(reader.Fd, reader.Buffer.get(), wanted);
  if (got <= 0) {
    reader.Exhausted = true;
    // A failed read, or a file that ends before the size it had when opened:
    // it was cut while being read, and what was read is no whole template.
    reader.Failed = wanted != 0;
    return false;
  }
  reader.End = static_cast<std::size_t>(got);
  reader.Unread -= reader.End;
  return true;
}

}  // namespace zantobel
