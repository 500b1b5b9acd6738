/*
 * Tests the rendering of codes by filling caller records through the Put helpers, running
 * RenderCodes and comparing the texts that Rendered takes from the resulting table. One test holds
 * a full record against texts written out by hand. The next changes one field at a time and
 * predicts from CodeTable and FieldRoom which texts must change, so table and rendering are
 * checked against each other. The last tries limits, an overlong text and zero divisors. The first
 * two share FullRecord, so a new value there may need a new expected text.
 */
#include "template/code_table.h"

#include <gtest/gtest.h>

#include "bbs_fixture.h"

namespace zantobel {
namespace {

std::string Rendered(const ReplacementTable& codes, char code) {
  // The cast matters where char is signed: '\xe9' would otherwise turn into a huge index instead
  // of 233.
  const Replacement& replacement = codes[static_cast<std::uint8_t>(code)];
  return std::string(replacement.Text.begin(), replacement.Text.begin() + replacement.Length);
}

// Every field at its offset, each with a value that no other field has.
UserRecord FullRecord() {
  UserRecord record;
  auto& r = record.Bytes;
  PutShortString(r, kUserFieldN, "Night Owl");
  PutShortString(r, kUserFieldR, "Ada Quill");
  PutShortString(r, kUserFieldA, "12 Harbour Lane");
  PutShortString(r, kUserFieldC, "Portsmouth, UK");
  PutShortString(r, kUserFieldZ, "PO1 2AB");
  PutShortString(r, kUserFieldP, "023-555-0101");
  PutShortString(r, kUserFieldB, "01/02/70");
  PutU8(r, kUserField3, 'f');
  PutShortString(r, kUserFieldDollar, "Amiga 500");
  PutShortString(r, kUserFieldF, "12/20/26");
  PutShortString(r, kUserFieldL, "12/21/26");
  PutShortString(r, kUserFieldT, "Night owl of the south");
  PutShortString(r, kUserFieldO, "Note 240");
  PutShortString(r, kUserFieldW, "Note 281");
  PutShortString(r, kUserFieldK, "Note 322");
  PutU8(r, kUserField1, 24);
  PutU8(r, kUserField2, 80);
  PutU8(r, kUserFieldS, 50);
  PutU8(r, kUserFieldD, 20);
  PutU8(r, kUserField4, 3);
  PutS16(r, kUserField5, 120);
  PutS16(r, kUserField6, 7);
  PutS16(r, kUserField7, -7);
  // With the 8 below, ")" divides 87 / 8 = 10.875; scaled to 1.0875 the quotient falls just short
  // in 40 bits, so the text is "10.87".
  PutS16(r, kUserField8, 87);
  PutS16(r, kUserField9, 8);
  PutS32(r, kUserFieldGreater, 100000);
  PutS32(r, kUserFieldLess, 3);
  PutS16(r, kUserField0, 42);
  PutS32(r, kUserFieldE, 2048);
  PutS16(r, kUserFieldG, 48);
  PutS16(r, kUserFieldH, 9);
  PutU8(r, kUserFieldI, 255);
  PutS16(r, kUserFieldJ, -32768);
  return record;
}

TEST(CodeTable, EveryCodeShowsItsField) {
  const ReplacementTable codes = RenderCodes(FullRecord());
  const struct {
    char Code;
    const char* Text;
  } cases[] = {
      {'$', "Amiga 500"},
      {'1', "24"},
      {'2', "80"},
      {'3', "Female"},
      {'4', "3"},
      {'5', "120"},
      {'6', "7"},
      {'7', "-7"},
      {'8', "87"},
      {'9', "8"},
      {'>', "100000"},
      {'<', "3"},
      {'(', "33333.33"},
      {')', "10.87"},
      {'0', "42"},
      {'A', "12 Harbour Lane"},
      {'B', "01/02/70"},
      {'C', "Portsmouth, UK"},
      {'D', "20"},
      {'E', "2048"},
      {'F', "12/20/26"},
      {'G', "48"},
      {'H', "9"},
      {'I', "255"},
      {'J', "-32768"},
      {'K', "Note 322"},
      {'L', "12/21/26"},
      {'N', "Night Owl"},
      {'O', "Note 240"},
      {'P', "023-555-0101"},
      {'Q', "2.50"},
      {'R', "Ada Quill"},
      {'S', "50"},
      {'T', "Night owl of the south"},
      {'U', "42.7"},
      {'W', "Note 281"},
      {'Z', "PO1 2AB"},
      // Letters match in either case; other characters only as they are.
      {'n', "Night Owl"},
      {'u', "42.7"},
      {'z', "PO1 2AB"},
      {'M', "@M"},
      {'m', "@m"},
      {'V', "@V"},
      {'X', "@X"},
      {'Y', "@Y"},
      {'@', "@@"},
      {'!', "@!"},
      {'\r', "@\r"},
      {'\x1a', "@\x1a"},
      {'\xe9', "@\xe9"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rendered(codes, c.Code), c.Text) << c.Code;
}

// Both ranges are half-open, so neighbours do not overlap: two bytes at offset 10 end before a
// field at 12, because 12 < 12 is false.
bool Overlaps(const FieldSource& a, const FieldSource& b) {
  return a.Offset < b.Offset + FieldRoom(b) && b.Offset < a.Offset + FieldRoom(a);
}

// Another value in the field: a new text, the other sex, or other bits.
void ChangeField(UserRecord& record, const FieldSource& field) {
  switch (field.Type) {
    case FieldType::kText:
      PutShortString(record.Bytes, field.Offset, "Changed!");
      break;
    case FieldType::kSexCharacter:
      PutU8(record.Bytes, field.Offset, 'M');
      break;
    default:
      // An XOR with a nonzero mask cannot leave the byte as it was: 80 becomes 5.
      record.Bytes[field.Offset] ^= 0x55;
  }
}

TEST(CodeTable, EveryCodeRendersFromItsOwnFields) {
  // Another value in one field changes the text of every code that reads it
  // and of no code that reads other bytes.
  const UserRecord full = FullRecord();
  const ReplacementTable before = RenderCodes(full);
  for (const CodeEntry& changed : CodeTable()) {
    const int fields = changed.ShownAs == Rendering::kRatio ? 2 : 1;
    for (int which = 0; which < fields; ++which) {
      const FieldSource& field = which == 0 ? changed.Source : changed.Divisor;
      // A fresh copy each time keeps changes from adding up, so a differing text comes from this
      // one field.
      UserRecord record = full;
      ChangeField(record, field);
      const ReplacementTable after = RenderCodes(record);
      for (const CodeEntry& entry : CodeTable()) {
        // Codes may share bytes, as ">" and "(" do, so overlap decides and not which entry was
        // changed.
        const bool reads_it =
            Overlaps(entry.Source, field) || (entry.ShownAs == Rendering::kRatio && Overlaps(entry.Divisor, field));
        // Comparing with reads_it catches both errors: a code that ignores its field and one that
        // reads beyond it.
        EXPECT_EQ(Rendered(after, entry.Code) != Rendered(before, entry.Code), reads_it)
            << "@" << entry.Code << " after changing the field at " << field.Offset << " for @" << changed.Code;
      }
    }
  }
}

TEST(CodeTable, FieldRenderingRules) {
  UserRecord record;
  auto& r = record.Bytes;
  PutShortString(r, kUserFieldN, std::string(10, 'x'));
  PutU8(r, kUserFieldR, 200);  // a length byte past the field's room takes the following bytes, up to 40
  // Sixty bytes go in, more than the 40 shown, and neighbouring letters differ, so a text cut late
  // or shifted by one fails.
  for (std::size_t i = kUserFieldR + 1; i < kUserFieldR + 61u; ++i) r[i] = static_cast<std::uint8_t>('A' + i % 26);
  PutU8(r, kUserField3, 'm');
  PutS16(r, kUserField5, -1);
  PutU8(r, kUserField1, 0xFF);
  // -2^31 / 2^16 is -2^15, so "(" must show "-32768.00"; a zero test on the divisor's low half
  // would give "N/A".
  PutS32(r, kUserFieldGreater, INT32_MIN);
  PutS32(r, kUserFieldLess, 0x10000);  // low 16 bits zero: a real division
  PutS16(r, kUserField8, -3);
  PutS16(r, kUserField9, 2);
  PutS32(r, kUserFieldE, 10);
  PutS16(r, kUserFieldG, 4);

  ReplacementTable codes = RenderCodes(record);
  EXPECT_EQ(Rendered(codes, 'N'), std::string(10, 'x'));
  // The expected text is read back from the record, so it holds even if a later Put call wrote
  // into the run.
  EXPECT_EQ(Rendered(codes, 'R'), std::string(r.begin() + kUserFieldR + 1, r.begin() + kUserFieldR + 41));
  EXPECT_EQ(Rendered(codes, 'C'), "");  // an empty field writes nothing
  EXPECT_EQ(Rendered(codes, '3'), "Male");
  EXPECT_EQ(Rendered(codes, '5'), "-1");
  EXPECT_EQ(Rendered(codes, '1'), "255");
  EXPECT_EQ(Rendered(codes, '>'), "-2147483648");
  EXPECT_EQ(Rendered(codes, '('), "-32768.00");
  EXPECT_EQ(Rendered(codes, ')'), "-1.50");
  EXPECT_EQ(Rendered(codes, 'U'), "2.5");

  PutU8(r, kUserField3, 0);
  // The dividends keep their values, so "N/A" comes from the zero divisors alone.
  PutS16(r, kUserField9, 0);
  PutS16(r, kUserFieldG, 0);
  PutS32(r, kUserFieldLess, 0);
  // The table holds copies of the texts, so changes to the record show only after rendering again.
  codes = RenderCodes(record);
  EXPECT_EQ(Rendered(codes, '3'), "Female");  // anything but M, a zero byte included
  EXPECT_EQ(Rendered(codes, ')'), "N/A");
  EXPECT_EQ(Rendered(codes, '('), "N/A");
  EXPECT_EQ(Rendered(codes, 'Q'), "N/A");
  EXPECT_EQ(Rendered(codes, 'U'), "N/A");
}

}  // namespace
}  // namespace zantobel
