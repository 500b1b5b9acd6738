// Writes a text file as DOS reads it, for the release archive's texts:
// lines end in CR LF, trailing blanks and blank lines at the end are
// dropped, and every line must be printable (ASCII, which code page 437
// shows as ASCII) and fit the given width; the line count may be limited.
//
//   zantobel_dos_text COLUMNS MAX_LINES INPUT OUTPUT   (MAX_LINES 0: no limit)
//
// Exit status 0, or 1 with the reason when the text does not fit.
#include <cstdio>
#include <string>
#include <vector>

#include "bbs_fixture.h"

int main(int argc, char** argv) {
  using namespace zantobel;
  if (argc != 5) {
    std::fprintf(stderr, "usage: zantobel_dos_text COLUMNS MAX_LINES INPUT OUTPUT\n");
    return 2;
  }
  const std::size_t columns = std::stoul(argv[1]);
  const std::size_t max_lines = std::stoul(argv[2]);
  const Bytes input = ReadFileBytes(argv[3]);
  std::vector<std::string> lines(1);
  for (const std::uint8_t byte : input) {
    if (byte == '\n') {
      lines.emplace_back();
    } else if (byte >= 0x20 && byte < 0x7F) {
      lines.back() += static_cast<char>(byte);
    } else {
      std::fprintf(stderr, "zantobel_dos_text: %s: line %zu holds byte 0x%02X\n", argv[3], lines.size(), byte);
      return 1;
    }
  }
  for (std::string& line : lines) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (max_lines != 0 && lines.size() > max_lines) {
    std::fprintf(stderr, "zantobel_dos_text: %s: %zu lines, more than %zu\n", argv[3], lines.size(), max_lines);
    return 1;
  }
  std::string output;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > columns) {
      std::fprintf(stderr, "zantobel_dos_text: %s: line %zu is %zu characters, more than %zu\n", argv[3], i + 1,
                   lines[i].size(), columns);
      return 1;
    }
    output += lines[i] + "\r\n";
  }
  WriteFileBytes(argv[4], ToBytes(output));
  return 0;
}
