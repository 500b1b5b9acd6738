#include "template/code_table.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "base/ascii_case.h"
#include "bbs/record_fields.h"
#include "template/ratio.h"

namespace zantobel {
namespace {

constexpr FieldSource Text(std::uint16_t offset) { return {FieldType::kText, offset}; }
constexpr FieldSource U8(std::uint16_t offset) { return {FieldType::kU8, offset}; }
constexpr FieldSource S16(std::uint16_t offset) { return {FieldType::kS16, offset}; }
constexpr FieldSource S32(std::uint16_t offset) { return {FieldType::kS32, offset}; }
constexpr FieldSource kNone{FieldType::kU8, 0};

constexpr CodeEntry TextCode(char code, std::uint16_t offset) {
  return {code, Rendering::kText, Text(offset), kNone, 0, 0};
}
constexpr CodeEntry NumberCode(char code, FieldSource source) {
  return {code, Rendering::kNumber, source, kNone, 0, 0};
}
constexpr CodeEntry RatioCode(char code, FieldSource dividend, FieldSource divisor, std::uint8_t width,
                              std::uint8_t decimals) {
  return {code, Rendering::kRatio, dividend, divisor, width, decimals};
}

constexpr CodeEntry kCodeTable[] = {
    TextCode('$', 170),
    NumberCode('1', U8(391)),
    NumberCode('2', U8(392)),
    {'3', Rendering::kSex, {FieldType::kSexCharacter, 169}, kNone, 0, 0},
    NumberCode('4', U8(417)),
    NumberCode('5', S16(418)),
    NumberCode('6', S16(420)),
    NumberCode('7', S16(422)),
    NumberCode('8', S16(2008)),
    NumberCode('9', S16(2010)),
    NumberCode('>', S32(2012)),
    NumberCode('<', S32(2016)),
    RatioCode('(', S32(2012), S32(2016), 3, 2),
    RatioCode(')', S16(2008), S16(2010), 3, 2),
    NumberCode('0', S16(2020)),
    TextCode('A', 74),
    TextCode('B', 160),
    TextCode('C', 105),
    NumberCode('D', U8(409)),
    NumberCode('E', S32(2055)),
    TextCode('F', 191),
    NumberCode('G', S16(2059)),
    NumberCode('H', S16(2061)),
    NumberCode('I', U8(2064)),
    NumberCode('J', S16(2085)),
    TextCode('K', 322),
    TextCode('L', 200),
    TextCode('N', 0),
    TextCode('O', 240),
    TextCode('P', 147),
    RatioCode('Q', S16(418), S16(2059), 3, 2),
    TextCode('R', 37),
    NumberCode('S', U8(408)),
    TextCode('T', 209),
    RatioCode('U', S32(2055), S16(2059), 1, 1),
    TextCode('W', 281),
    TextCode('Z', 136),
};

std::int32_t ReadInteger(const UserRecord& record, FieldSource field) {
  switch (field.Type) {
    case FieldType::kU8:
    case FieldType::kSexCharacter:
      return ReadU8(record.Bytes, field.Offset);
    case FieldType::kS16:
      return ReadS16(record.Bytes, field.Offset);
    case FieldType::kS32:
      return ReadS32(record.Bytes, field.Offset);
    case FieldType::kText:
      break;
  }
  return 0;
}

std::string RenderCode(const CodeEntry& entry, const UserRecord& record) {
  switch (entry.ShownAs) {
    case Rendering::kText:
      return ReadShortString(record.Bytes, entry.Source.Offset, kReplacementCapacity);
    case Rendering::kNumber:
      return std::to_string(ReadInteger(record, entry.Source));
    case Rendering::kSex:
      return UpperAscii(static_cast<char>(ReadU8(record.Bytes, entry.Source.Offset))) == 'M' ? "Male" : "Female";
    case Rendering::kRatio:
      return RenderRatio(ReadInteger(record, entry.Source), ReadInteger(record, entry.Divisor), entry.Width,
                         entry.Decimals);
  }
  return {};
}

}  // namespace

std::span<const CodeEntry> CodeTable() { return kCodeTable; }

std::size_t FieldRoom(const FieldSource& field) {
  switch (field.Type) {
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
  // The nearest field after this one that any code reads, or the record's end.
  std::size_t next = kUserRecordSize;
  const auto take = [&](std::size_t offset) {
    if (offset > field.Offset && offset < next) next = offset;
  };
  for (const CodeEntry& entry : kCodeTable) {
    take(entry.Source.Offset);
    if (entry.ShownAs == Rendering::kRatio) take(entry.Divisor.Offset);
  }
  return next - field.Offset;
}

namespace {

// Every listed code renders text_for(entry); every other code is unlisted.
template <typename TextFor>
ReplacementTable TableOf(TextFor text_for) {
  ReplacementTable table = UnlistedCodes();
  for (const CodeEntry& entry : kCodeTable) {
    const std::string text = text_for(entry);
    SetReplacement(table[static_cast<std::uint8_t>(entry.Code)], text);
    if (entry.Code != LowerAscii(entry.Code)) {
      SetReplacement(table[static_cast<std::uint8_t>(LowerAscii(entry.Code))], text);
    }
  }
  return table;
}

// The field's longest number: its most negative value, or 255 for a byte.
std::int32_t LongestNumber(FieldType type) {
  switch (type) {
    case FieldType::kS16:
      return INT16_MIN;
    case FieldType::kS32:
      return INT32_MIN;
    default:
      return 255;
  }
}

std::string WidestText(const CodeEntry& entry) {
  switch (entry.ShownAs) {
    case Rendering::kText:
      return std::string(std::min(FieldRoom(entry.Source) - 1, kReplacementCapacity), 'W');
    case Rendering::kNumber:
      return std::to_string(LongestNumber(entry.Source.Type));
    case Rendering::kSex:
      return "Female";
    case Rendering::kRatio:
      // A whole quotient has the most digits before the point.
      return RenderRatio(LongestNumber(entry.Source.Type), 1, entry.Width, entry.Decimals);
  }
  return {};
}

std::string NarrowestText(const CodeEntry& entry) {
  switch (entry.ShownAs) {
    case Rendering::kText:
      return "";
    case Rendering::kNumber:
      return "0";
    case Rendering::kSex:
      return "Male";
    case Rendering::kRatio:
      return RenderRatio(0, 0, entry.Width, entry.Decimals);  // "N/A"
  }
  return {};
}

}  // namespace

ReplacementTable RenderCodes(const UserRecord& record) {
  return TableOf([&](const CodeEntry& entry) { return RenderCode(entry, record); });
}

ReplacementTable WidestCodes() { return TableOf(WidestText); }
ReplacementTable NarrowestCodes() { return TableOf(NarrowestText); }

}  // namespace zantobel
