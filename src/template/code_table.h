// CodeTable: which field of the caller's record each code shows, and how.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "bbs/user_record.h"
#include "template/replacements.h"

namespace zantobel {

enum class FieldType : std::uint8_t { kText, kU8, kS16, kS32, kSexCharacter };
enum class Rendering : std::uint8_t { kText, kNumber, kSex, kRatio };

struct FieldSource {
  FieldType type;
  std::uint16_t offset;  // in the UserRecord
};

struct CodeEntry {
  char code;  // as it stands after "@", upper case
  Rendering rendering;
  FieldSource source;   // the dividend for a ratio
  FieldSource divisor;  // ratios only
  std::uint8_t width;   // ratios only: right-justified in this many characters
  std::uint8_t decimals;
};

// The 37 codes, in the order they are tried.
std::span<const CodeEntry> CodeTable();

// The text an entry renders for record: at most 40 characters.
std::string RenderCode(const CodeEntry& entry, const UserRecord& record);

// The replacements for one caller: every listed code (matched after
// upper-casing "a" to "z" only) renders its field; every other code writes
// "@" and the character as read.
ReplacementTable RenderCodes(const UserRecord& record);

}  // namespace zantobel
