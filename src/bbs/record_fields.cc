/*
 * Builds each value from single bytes, lowest first, so neither the alignment of an offset nor the
 * machine's byte order matters. Offsets are not checked here: the caller must keep the whole
 * integer, or a string's length byte, inside the record.
 */
#include "bbs/record_fields.h"

#include <algorithm>

namespace zantobel {

std::uint8_t ReadU8(RecordBytes record, std::size_t offset) { return record[offset]; }

std::int16_t ReadS16(RecordBytes record, std::size_t offset) {
  // The bytes FE FF give 0xFFFE, which becomes -2.
  const auto bits = static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
  return static_cast<std::int16_t>(bits);
}

std::int32_t ReadS32(RecordBytes record, std::size_t offset) {
  // Each byte is widened before its shift; as an int, a top byte from 0x80 up would reach the sign
  // bit.
  const std::uint32_t bits =
      static_cast<std::uint32_t>(record[offset]) | static_cast<std::uint32_t>(record[offset + 1]) << 8 |
      static_cast<std::uint32_t>(record[offset + 2]) << 16 | static_cast<std::uint32_t>(record[offset + 3]) << 24;
  return static_cast<std::int32_t>(bits);
}

std::string ReadShortString(RecordBytes record, std::size_t offset, std::size_t capacity) {
  const std::size_t stored = record[offset];
  // The last bound is what remains after the length byte: offset 80 in a 100-byte record leaves
  // 19.
  const std::size_t length = std::min({stored, capacity, record.size() - offset - 1});
  const auto first = record.begin() + static_cast<std::ptrdiff_t>(offset + 1);
  return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

}  // namespace zantobel
