// CodeTable: which field of the caller's record each code shows, and how.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "bbs/user_record.h"
#include "template/replacements.h"

namespace zantobel {

enum class FieldType : std::uint8_t { kText, kU8, kS16, kS32, kSexCharacter };
enum class Rendering : std::uint8_t { kText, kNumber, kSex, kRatio };

struct FieldSource {
  FieldType Type;
  std::uint16_t Offset;  // in the UserRecord
};

struct CodeEntry {
  char Code;  // as it stands after "@", upper case
  Rendering ShownAs;
  FieldSource Source;   // the dividend for a ratio
  FieldSource Divisor;  // ratios only
  std::uint8_t Width;   // ratios only: right-justified in this many characters
  std::uint8_t Decimals;
};

// The 37 codes, in the order they are tried.
std::span<const CodeEntry> CodeTable();

// The room of a field that a code reads: its size, or for a text the bytes
// up to the next field that any code reads, its length byte included. A
// text field so holds FieldRoom - 1 characters.
std::size_t FieldRoom(const FieldSource& field);

// The replacements for one caller: every listed code (matched after
// upper-casing "a" to "z" only) renders its field, a text at most 40
// characters; every other code writes "@" and the character as read.
ReplacementTable RenderCodes(const UserRecord& record);

// The replacements of two made-up callers: every code at the widest text it
// can show (a text at all the characters its field holds, up to 40; a
// number or ratio at its longest), and every code at its narrowest.
ReplacementTable WidestCodes();
ReplacementTable NarrowestCodes();

}  // namespace zantobel
