// The room of a record field that a code reads: its size, or for a text the
// bytes up to the next field that any code reads (a length byte included).
#pragma once

#include <cstddef>
#include <set>

#include "template/code_table.h"

namespace zantobel {

inline std::size_t FieldRoom(const FieldSource& field) {
  switch (field.type) {
    case FieldType::kU8:
    case FieldType::kSexCharacter:
      return 1;
    case FieldType::kS16:
      return 2;
    case FieldType::kS32:
      return 4;
    case FieldType::kText:
      break;
  }
  std::set<std::size_t> offsets;
  for (const CodeEntry& entry : CodeTable()) {
    offsets.insert(entry.source.offset);
    if (entry.rendering == Rendering::kRatio) offsets.insert(entry.divisor.offset);
  }
  return *offsets.upper_bound(field.offset) - field.offset;
}

}  // namespace zantobel
