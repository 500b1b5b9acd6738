// Shows a CP437 ANSI screen on a UTF-8 terminal, up to its 0x1A as DOS
// would: control bytes (ESC, CR, LF) pass, every other byte is translated.
//
//   zantobel_show FILE
#include <cstdio>
#include <string>

#include "base/cp437.h"
#include "bbs_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zantobel_show FILE\n");
    return 2;
  }
  std::FILE* readable = std::fopen(argv[1], "rb");
  if (readable == nullptr) {
    std::fprintf(stderr, "zantobel_show: cannot read %s\n", argv[1]);
    return 1;
  }
  std::fclose(readable);
  const zantobel::Bytes screen = zantobel::ReadFileBytes(argv[1]);
  std::string out;
  for (std::uint8_t byte : screen) {
    if (byte == 0x1A) break;
    if (byte < 0x20) {
      out += static_cast<char>(byte);
    } else {
      zantobel::AppendUtf8(out, zantobel::Cp437ToUnicode(byte));
    }
  }
  out += "\x1b[0m\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
