// Writes a manual page from its template: "@VERSION@" and "@DATE@" become
// the program's version and release date (as YYYY-MM-DD), and a line
// "@CODES@" becomes the rows of the code table, from the code table itself.
//
//   zantobel_manual TEMPLATE OUTPUT
#include <cstdio>
#include <cstring>
#include <string>

#include "bbs_fixture.h"
#include "console/version.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

// "DD-Mon-YYYY" as "YYYY-MM-DD".
std::string IsoDate(const std::string& date) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int month = 0; month < 12; ++month) {
    if (date.substr(3, 3) == kMonths[month]) {
      char iso[16];
      std::snprintf(iso, sizeof iso, "%s-%02d-%s", date.substr(7).c_str(), month + 1, date.substr(0, 2).c_str());
      return iso;
    }
  }
  return date;
}

std::string Field(const FieldSource& field) {
  switch (field.Type) {
    case FieldType::kText:
      return "text";
    case FieldType::kSexCharacter:
      return "character";
    case FieldType::kU8:
      return "byte";
    case FieldType::kS16:
      return "word";
    case FieldType::kS32:
      return "long";
  }
  return {};
}

std::string Row(const CodeEntry& entry) {
  const std::string code = std::string("@") + entry.Code + ";";
  switch (entry.ShownAs) {
    case Rendering::kText:
      return code + "text at " + std::to_string(entry.Source.Offset) + ";text";
    case Rendering::kNumber:
      return code + Field(entry.Source) + " at " + std::to_string(entry.Source.Offset) + ";number";
    case Rendering::kSex:
      return code + "character at " + std::to_string(entry.Source.Offset) + ";Male (M or m) or Female";
    case Rendering::kRatio:
      return code + Field(entry.Source) + " " + std::to_string(entry.Source.Offset) + " / " + Field(entry.Divisor) +
             " " + std::to_string(entry.Divisor.Offset) + ";ratio, " + std::to_string(entry.Decimals) + " decimal" +
             (entry.Decimals == 1 ? "" : "s");
  }
  return {};
}

// The rows by the offset of the field, ratios last in the table's order.
std::string CodeRows() {
  std::string rows;
  for (std::size_t offset = 0; offset < kUserRecordSize; ++offset) {
    for (const CodeEntry& entry : CodeTable()) {
      if (entry.ShownAs != Rendering::kRatio && entry.Source.Offset == offset) rows += Row(entry) + "\n";
    }
  }
  for (const CodeEntry& entry : CodeTable()) {
    if (entry.ShownAs == Rendering::kRatio) rows += Row(entry) + "\n";
  }
  return rows;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace
}  // namespace zantobel

int main(int argc, char** argv) {
  using namespace zantobel;
  if (argc != 3) {
    std::fprintf(stderr, "usage: zantobel_manual TEMPLATE OUTPUT\n");
    return 2;
  }
  const Bytes bytes = ReadFileBytes(argv[1]);
  if (bytes.empty()) {
    std::fprintf(stderr, "zantobel_manual: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page(bytes.begin(), bytes.end());
  ReplaceAll(page, "@VERSION@", kVersion);
  ReplaceAll(page, "@DATE@", IsoDate(kReleaseDate));
  ReplaceAll(page, "@CODES@\n", CodeRows());
  WriteFileBytes(argv[2], ToBytes(page));
  return 0;
}
