/*
 * Turns a user record into the replacement text of each template code. One table, kCodeTable, says
 * which field a code reads and how it is shown; RenderCode applies an entry to a record, while
 * WidestText and NarrowestText give its longest and shortest text without one. TableOf runs any of
 * the three over the whole table and fills a lookup indexed by the code character, so the three
 * public tables list the same codes.
 */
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
// Fills the divisor of entries that have none; only kRatio entries have their Divisor read.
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

// The order of entries does not matter, as TableOf places each by its code. Letters stand in upper
// case only; TableOf adds the lower case. A new entry also changes FieldRoom, and with it the
// widest text, of a text field that lies before its offset.
constexpr CodeEntry kCodeTable[] = {
    TextCode('$', kUserFieldDollar),
    NumberCode('1', U8(kUserField1)),
    NumberCode('2', U8(kUserField2)),
    {'3', Rendering::kSex, {FieldType::kSexCharacter, kUserField3}, kNone, 0, 0},
    NumberCode('4', U8(kUserField4)),
    NumberCode('5', S16(kUserField5)),
    NumberCode('6', S16(kUserField6)),
    NumberCode('7', S16(kUserField7)),
    NumberCode('8', S16(kUserField8)),
    NumberCode('9', S16(kUserField9)),
    NumberCode('>', S32(kUserFieldGreater)),
    NumberCode('<', S32(kUserFieldLess)),
    RatioCode('(', S32(kUserFieldGreater), S32(kUserFieldLess), 3, 2),
    RatioCode(')', S16(kUserField8), S16(kUserField9), 3, 2),
    NumberCode('0', S16(kUserField0)),
    TextCode('A', kUserFieldA),
    TextCode('B', kUserFieldB),
    TextCode('C', kUserFieldC),
    NumberCode('D', U8(kUserFieldD)),
    NumberCode('E', S32(kUserFieldE)),
    TextCode('F', kUserFieldF),
    NumberCode('G', S16(kUserFieldG)),
    NumberCode('H', S16(kUserFieldH)),
    NumberCode('I', U8(kUserFieldI)),
    NumberCode('J', S16(kUserFieldJ)),
    TextCode('K', kUserFieldK),
    TextCode('L', kUserFieldL),
    TextCode('N', kUserFieldN),
    TextCode('O', kUserFieldO),
    TextCode('P', kUserFieldP),
    RatioCode('Q', S16(kUserField5), S16(kUserFieldG), 3, 2),
    TextCode('R', kUserFieldR),
    NumberCode('S', U8(kUserFieldS)),
    TextCode('T', kUserFieldT),
    RatioCode('U', S32(kUserFieldE), S16(kUserFieldG), 1, 1),
    TextCode('W', kUserFieldW),
    TextCode('Z', kUserFieldZ),
};

// A byte is read unsigned (0 to 255), the wider types signed. Text has no integer value and gives
// 0; no number or ratio entry in kCodeTable names a text field.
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
      // Either case of M counts; any other byte, zero included, shows as Female.
      return UpperAscii(static_cast<char>(ReadU8(record.Bytes, entry.Source.Offset))) == 'M' ? "Male" : "Female";
    case Rendering::kRatio:
      return RenderRatio(ReadInteger(record, entry.Source), ReadInteger(record, entry.Divisor), entry.Width,
                         entry.Decimals);
  }
  return {};
}

}  // namespace

std::span<const CodeEntry> CodeTable() { return kCodeTable; }

// The bytes a field can take up. Numbers have a fixed size; a text field's size is not in the
// table, so it is inferred from where the next known field starts.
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
  // Keeps the smallest offset beyond the field. For a text at 10 with others at 5, 10, 40 and 31,
  // the first two are passed over, 40 and then 31 are taken, and the room is 21. Codes that share
  // the field's own offset do not shrink it.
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
    // The cast keeps the index from going negative where char is signed.
    SetReplacement(table[static_cast<std::uint8_t>(entry.Code)], text);
    // Digits and signs are their own lower case and are set once; 'A' sets both 'A' and 'a'.
    if (entry.Code != LowerAscii(entry.Code)) {
      SetReplacement(table[static_cast<std::uint8_t>(LowerAscii(entry.Code))], text);
    }
  }
  return table;
}

// The field's longest number: its most negative value, or 255 for a byte.
std::int32_t LongestNumber(FieldType type) {
  // The minus sign makes the negative end longer: -32768 has six characters, 32767 five. The
  // default covers the byte types.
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
      // One byte of the room is not counted as text: a room of 21 gives 20 letters. The cap is the
      // one RenderCode passes when it reads the field.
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
      // One character, the fewest a number can have.
      return "0";
    case Rendering::kSex:
      return "Male";
    case Rendering::kRatio:
      return RenderRatio(0, 0, entry.Width, entry.Decimals);  // "N/A"
  }
  return {};
}

}  // namespace

// Renders every listed code up front, whether or not a template uses it.
ReplacementTable RenderCodes(const UserRecord& record) {
  return TableOf([&](const CodeEntry& entry) { return RenderCode(entry, record); });
}

// Needs no record: the bounds follow from the field types and offsets in kCodeTable.
ReplacementTable WidestCodes() { return TableOf(WidestText); }
ReplacementTable NarrowestCodes() { return TableOf(NarrowestText); }

}  // namespace zantobel
