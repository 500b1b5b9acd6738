// Reading the fields of the BBS's fixed-size records: little-endian
// integers and ShortStrings (a length byte, then the characters), by offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zantobel {

using RecordBytes = std::span<const std::uint8_t>;

std::uint8_t ReadU8(RecordBytes record, std::size_t offset);
std::int16_t ReadS16(RecordBytes record, std::size_t offset);
std::int32_t ReadS32(RecordBytes record, std::size_t offset);

// The ShortString at offset: its length byte is trusted, so a length beyond
// the field's room takes the record's following bytes. At most capacity
// characters are taken, and never more than the record holds.
std::string ReadShortString(RecordBytes record, std::size_t offset, std::size_t capacity);

}  // namespace zantobel
