// Writes a file from its template (a manual page, the Debian changelog, the
// copyright file), filling in what is written once elsewhere:
//   @VERSION@        the program's version
//   @DATE@           its release date as YYYY-MM-DD
//   @RELEASE_TIME@   its release date as a Debian changelog writes it
//   @CODES@          a line that becomes the rows of the manual page's code table
//                    (code; field; shown as; columns)
//   @NAME@           any NAME=VALUE given on the command line
//
//   zantobel_fill TEMPLATE OUTPUT [NAME=VALUE ...]
#include <chrono>
#include <cstdio>
#include <string>

#include "bbs_fixture.h"
#include "console/version.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The banner's "DD-Mon-YYYY".
std::chrono::year_month_day ReleaseDay() {
  const std::string date = kReleaseDate;
  unsigned month = 1;
  while (month <= 12 && date.substr(3, 3) != kMonths[month - 1]) ++month;
  return std::chrono::year{std::stoi(date.substr(7))} / std::chrono::month{month} /
         std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(0, 2)))};
}

std::string IsoDate(std::chrono::year_month_day day) {
  char iso[16];
  std::snprintf(iso, sizeof iso, "%04d-%02u-%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return iso;
}

// "Tue, 22 Dec 2026 12:00:00 +0000", as dpkg-parsechangelog reads it.
std::string ChangelogTime(std::chrono::year_month_day day) {
  const std::chrono::weekday weekday{std::chrono::sys_days{day}};
  char text[48];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d 12:00:00 +0000", kWeekdays[weekday.c_encoding()],
                static_cast<unsigned>(day.day()), kMonths[static_cast<unsigned>(day.month()) - 1],
                static_cast<int>(day.year()));
  return text;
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

// The columns a code's value takes, from the narrowest to the widest value
// its field can hold: the room the art leaves it.
std::string Columns(const CodeEntry& entry, const ReplacementTable& narrowest, const ReplacementTable& widest) {
  const auto index = static_cast<std::uint8_t>(entry.Code);
  return std::to_string(narrowest[index].Length) + " to " + std::to_string(widest[index].Length);
}

// The rows by the offset of the field, ratios last in the table's order.
std::string CodeRows() {
  const ReplacementTable narrowest = NarrowestCodes();
  const ReplacementTable widest = WidestCodes();
  const auto row = [&](const CodeEntry& entry) { return Row(entry) + ";" + Columns(entry, narrowest, widest) + "\n"; };
  std::string rows;
  for (std::size_t offset = 0; offset < kUserRecordSize; ++offset) {
    for (const CodeEntry& entry : CodeTable()) {
      if (entry.ShownAs != Rendering::kRatio && entry.Source.Offset == offset) rows += row(entry);
    }
  }
  for (const CodeEntry& entry : CodeTable()) {
    if (entry.ShownAs == Rendering::kRatio) rows += row(entry);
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
  if (argc < 3) {
    std::fprintf(stderr, "usage: zantobel_fill TEMPLATE OUTPUT [NAME=VALUE ...]\n");
    return 2;
  }
  const Bytes bytes = ReadFileBytes(argv[1]);
  if (bytes.empty()) {
    std::fprintf(stderr, "zantobel_fill: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string text(bytes.begin(), bytes.end());
  ReplaceAll(text, "@VERSION@", kVersion);
  ReplaceAll(text, "@DATE@", IsoDate(ReleaseDay()));
  ReplaceAll(text, "@RELEASE_TIME@", ChangelogTime(ReleaseDay()));
  ReplaceAll(text, "@CODES@\n", CodeRows());
  for (int i = 3; i < argc; ++i) {
    const std::string setting = argv[i];
    const std::size_t equals = setting.find('=');
    if (equals == std::string::npos) return 2;
    std::string name = setting.substr(0, equals);
    name.insert(name.begin(), '@');
    name.push_back('@');
    ReplaceAll(text, name, setting.substr(equals + 1));
  }
  WriteFileBytes(argv[2], ToBytes(text));
  return 0;
}
