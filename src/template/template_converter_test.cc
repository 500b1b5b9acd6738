#include "template/template_converter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace zantobel {
namespace {

using namespace std::string_literals;

int MemoryFile(std::string_view bytes) {
  const int fd = memfd_create("template", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

std::string Contents(int fd) {
  std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

// A substitution for the test: "@+" writes five characters (shift +3),
// "@-" nothing (shift -2), "@w" forty (shift +38).
ReplacementTable TestCodes() {
  ReplacementTable codes = UnlistedCodes();
  SetReplacement(codes['+'], "12345");
  SetReplacement(codes['-'], "");
  SetReplacement(codes['w'], std::string(40, 'w'));
  return codes;
}

// Converts template bytes with small buffers, so that runs, codes and
// escape sequences also straddle buffer ends.
std::string Convert(std::string_view template_bytes, ConversionSwitches switches = {}, std::size_t buffer = 3) {
  const int in = MemoryFile(template_bytes);
  const int out = memfd_create("screen", MFD_CLOEXEC);
  TemplateReader reader;
  StartReader(reader, in, buffer);
  BufferedWriter writer;
  StartWriter(writer, out, buffer);
  ConvertStream(reader, writer, TestCodes(), switches);
  EXPECT_TRUE(FlushWriter(writer));
  EXPECT_FALSE(reader.failed);
  std::string screen = Contents(out);
  close(in);
  close(out);
  return screen;
}

TEST(TemplateConverter, RealignsAtTheNextCursorMove) {
  const struct {
    const char* name;
    std::string template_bytes;
    std::string screen;
  } cases[] = {
      {"shift 3, cursor forward", "@+\x1b[10C|", "12345\x1b[3D\x1b[10C|"},
      {"shift -2, cursor up", "@-\x1b[2A|", "\x1b[2C\x1b[2A|"},
      {"shift is undone once", "@+\x1b[2C\x1b[3C", "12345\x1b[3D\x1b[2C\x1b[3C"},
      {"colour sequence without A-D: shift stays", "@+\x1b[0;1mx\x1b[5C|", "12345\x1b[0;1mx\x1b[3D\x1b[5C|"},
      {"colour sequence holding A is taken as a move", "@+\x1b[1mAB", "12345\x1b[3D\x1b[1mAB"},
      {"cursor position: the first five bytes hold no A-D", "@+\x1b[12;40H", "12345\x1b[12;40H"},
      {"shifts add up", "@+@+@-\x1b[B||", "1234512345\x1b[4D\x1b[B||"},
      {"a code inside the gathered bytes is not a code", "@+\x1b[@+C", "12345\x1b[3D\x1b[@+C"},
      {"an ESC inside the gathered bytes is not special", "@+\x1b\x1b[1C", "12345\x1b[3D\x1b\x1b[1C"},
      {"line ends do not undo a shift", "@+\r\n\x1b[1C|", "12345\r\n\x1b[3D\x1b[1C|"},
      {"no shift, no move", "@m\x1b[10C", "@m\x1b[10C"},
      {"sequence cut by the end: 0x1A fills it",
       "@+ab\x1b"
       "C",
       "12345ab\x1b[3D\x1b"
       "C\x1a\x1a\x1a"},
      {"a 0x1A inside the gathered bytes is taken",
       "@+\x1b[\x1a"
       "zz",
       "12345\x1b[\x1a"
       "zz"},
      {"wide text, cursor back by two digits", "@w\x1b[C||", std::string(40, 'w') + "\x1b[38D\x1b[C||"},
      {"123 columns become 12", "@w@w@w@+@+@+\x1b[A||", std::string(120, 'w') + "123451234512345\x1b[12D\x1b[A||"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.template_bytes), c.screen) << c.name;
  }
}

TEST(TemplateConverter, ColumnShiftWrapsIn16Bits) {
  // 863 codes of 40 characters: 863 * 38 = 32794, which wraps to -32742.
  std::string template_bytes;
  for (int i = 0; i < 863; ++i) template_bytes += "@w";
  template_bytes += "\x1b[A";
  const std::string screen = Convert(template_bytes, {}, 4096);
  EXPECT_EQ(screen.substr(863 * 40), "\x1b[32C\x1b[A\x1a\x1a");
}

TEST(TemplateConverter, EndOfFileRulesHoldAcrossBuffers) {
  for (std::size_t buffer : {1u, 2u, 3u, 7u, 4096u}) {
    SCOPED_TRACE(buffer);
    EXPECT_EQ(Convert("", {}, buffer), "\x1a");
    EXPECT_EQ(Convert("AB\x1aXYZ", {}, buffer), "AB");
    EXPECT_EQ(Convert("\x1a"
                      "AB\x1a"
                      "C",
                      {}, buffer),
              "\x1a"
              "AB");
    EXPECT_EQ(Convert("x@\x1ayz", {}, buffer), "x@\x1ayz");
    EXPECT_EQ(Convert("x@", {}, buffer), "x@\x1a");
    EXPECT_EQ(Convert("", {true, true}, buffer), "@!\x1a\r\n@9\r\n");
  }
}

TEST(TemplateConverter, TemplateWithoutCodesIsCopiedWhateverItsSize) {
  std::string art;
  for (int i = 0; i < 100000; ++i) art += static_cast<char>(i % 251 == 0x1A || i % 251 == '@' ? 'x' : i % 251);
  EXPECT_EQ(Convert(art, {}, 4096), art);
  EXPECT_EQ(Convert(art, {}, 5), art);
}

}  // namespace
}  // namespace zantobel
