// Writes the README's code reference: one row per code, with the field it
// shows and what it renders for two sample callers, found by running the
// program on the sample BBS, so the table cannot drift from the code.
//
//   zantobel_code_reference ZANTOBEL MAKE_SAMPLE README.md --update|--check
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bbs_fixture.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

constexpr std::string_view kBegin = "<!-- code reference: written by zantobel_code_reference, do not edit -->\n";
constexpr std::string_view kEnd = "<!-- end of code reference -->\n";
constexpr int kCallers[] = {1, 3};

bool Run(const std::string& directory, std::vector<std::string> argv) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Field(const FieldSource& field) {
  const std::string at = " at " + std::to_string(field.Offset);
  switch (field.Type) {
    case FieldType::kText:
      return "text" + at + ", room " + std::to_string(FieldRoom(field)) + " (up to " +
             std::to_string(FieldRoom(field) - 1) + " characters)";
    case FieldType::kSexCharacter:
      return "character" + at;
    case FieldType::kU8:
      return "unsigned byte" + at;
    case FieldType::kS16:
      return "signed 16-bit" + at;
    case FieldType::kS32:
      return "signed 32-bit" + at;
  }
  return {};
}

std::string Shown(const CodeEntry& entry) {
  switch (entry.ShownAs) {
    case Rendering::kText:
      return "its text, at most 40 characters";
    case Rendering::kNumber:
      return "the number in decimal";
    case Rendering::kSex:
      return "`Male` for M or m, else `Female`";
    case Rendering::kRatio:
      return "quotient with " + std::to_string(entry.Decimals) + " decimal" + (entry.Decimals == 1 ? "" : "s") +
             ", at least " + std::to_string(entry.Width) + " wide; `N/A` for a divisor of 0";
  }
  return {};
}

std::string Cell(const std::string& value) {
  if (value.empty()) return "(empty)";
  std::string cell = "`";
  for (char c : value) cell += c == '|' ? std::string("\\|") : std::string(1, c);
  return cell + "`";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

}  // namespace
}  // namespace zantobel

int main(int argc, char** argv) {
  using namespace zantobel;
  if (argc != 5 || (std::string(argv[4]) != "--update" && std::string(argv[4]) != "--check")) {
    std::fprintf(stderr, "usage: zantobel_code_reference ZANTOBEL MAKE_SAMPLE README.md --update|--check\n");
    return 2;
  }
  const std::string program = std::filesystem::absolute(argv[1]);
  char pattern[] = "/tmp/zantobel-codes-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  if (!Run(dir, {std::filesystem::absolute(argv[2]), dir})) return 1;

  // One code a line, and two codes that are not in the table.
  std::string codes;
  for (const CodeEntry& entry : CodeTable()) codes += std::string("@") + entry.Code + "\r\n";
  codes += "@n\r\n@M\r\n@!\r\n";
  WriteFileBytes(dir + "/CODES.ANS", ToBytes(codes));
  std::vector<std::vector<std::string>> shown;
  for (int caller : kCallers) {
    const std::string screen = "CODES" + std::to_string(caller) + ".ANS";
    if (!Run(dir, {program, std::to_string(caller), "CODES.ANS", screen})) return 1;
    const Bytes bytes = ReadFileBytes(dir + "/AFILES/" + screen);
    shown.push_back(Lines(std::string(bytes.begin(), bytes.end())));
  }
  std::filesystem::remove_all(dir);

  std::string table(kBegin);
  table += "\n| code | field of the caller's record | shown as | sample caller 1 | sample caller 3 |\n";
  table += "|---|---|---|---|---|\n";
  std::size_t row = 0;
  for (const CodeEntry& entry : CodeTable()) {
    std::string field = Field(entry.Source);
    if (entry.ShownAs == Rendering::kRatio) field += " divided by " + Field(entry.Divisor);
    table += "| `@" + std::string(1, entry.Code) + "` | " + field + " | " + Shown(entry) + " | " +
             Cell(shown[0].at(row)) + " | " + Cell(shown[1].at(row)) + " |\n";
    ++row;
  }
  const char* unlisted[] = {"`@n`", "`@M`", "`@!`"};
  const char* why[] = {"letters match in either case: `@N`", "not in the table: copied as it stands",
                       "not in the table (in a template; the `-a` switch writes Telegard's own)"};
  for (int i = 0; i < 3; ++i, ++row) {
    table += std::string("| ") + unlisted[i] + " | - | " + why[i] + " | " + Cell(shown[0].at(row)) + " | " +
             Cell(shown[1].at(row)) + " |\n";
  }
  table += "\n";
  table += kEnd;

  const Bytes readme_bytes = ReadFileBytes(argv[3]);
  const std::string readme(readme_bytes.begin(), readme_bytes.end());
  const std::size_t begin = readme.find(kBegin);
  const std::size_t end = readme.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::fprintf(stderr, "%s has no code reference markers\n", argv[3]);
    return 1;
  }
  const std::string updated = readme.substr(0, begin) + table + readme.substr(end + kEnd.size());
  if (std::string(argv[4]) == "--check") {
    if (updated == readme) return 0;
    std::fprintf(stderr,
                 "The README's code reference is stale: build the target code-reference and commit README.md\n");
    return 1;
  }
  WriteFileBytes(argv[3], ToBytes(updated));
  return 0;
}
