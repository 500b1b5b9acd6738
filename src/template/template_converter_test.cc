#include "template/template_converter.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/error.h"

namespace zantobel {
namespace {

using namespace std::string_literals;

int MemoryFile(std::string_view bytes) {
  const int fd = memfd_create("template", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// A reader of the file fd from its start, which knows the file's size as
// the program's reader of a template does.
TemplateReader ReaderOf(int fd, std::size_t buffer) {
  TemplateReader reader = MakeReader(FileHandle{fd}, buffer);
  reader.Unread = static_cast<std::uint64_t>(lseek(fd, 0, SEEK_END));
  lseek(fd, 0, SEEK_SET);
  return reader;
}

std::string Contents(int fd) {
  std::string bytes(static_cast<std::size_t>(lseek(fd, 0, SEEK_END)), '\0');
  EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  return bytes;
}

// A substitution for the test: "@+" writes five characters (shift +3),
// "@-" nothing (shift -2), "@1" one (shift -1), "@w" forty (shift +38).
ReplacementTable TestCodes() {
  ReplacementTable codes = UnlistedCodes();
  SetReplacement(codes['+'], "12345");
  SetReplacement(codes['-'], "");
  SetReplacement(codes['1'], "x");
  SetReplacement(codes['w'], std::string(40, 'w'));
  return codes;
}

constexpr std::size_t kLargeBuffer = 4096;

// Converts template bytes with buffers of buffer bytes. The default of 3
// makes runs, codes and escape sequences straddle buffer ends; a large
// buffer takes the paths that copy them straight from the buffer.
// Also converts with a trace, which the template checker uses: both must
// write the same screen, and the trace must account for every byte of it.
std::string Convert(std::string_view template_bytes, ConversionSwitches switches = {}, std::size_t buffer = 3) {
  const int in = MemoryFile(template_bytes);
  const int out = memfd_create("screen", MFD_CLOEXEC);
  TemplateReader reader = ReaderOf(in, buffer);
  BufferedWriter writer = MakeWriter(FileHandle{out}, buffer);
  EXPECT_EQ(ConvertStream(reader, writer, TestCodes(), switches), 0);
  std::string screen = Contents(out);
  close(out);

  lseek(in, 0, SEEK_SET);
  std::vector<std::uint8_t> traced_screen;
  TemplateReader traced_reader = ReaderOf(in, buffer);
  BufferedWriter traced_writer = MakeMemoryWriter(traced_screen, buffer);
  ConversionTrace trace;
  EXPECT_EQ(ConvertStreamTraced(traced_reader, traced_writer, TestCodes(), switches, trace), 0);
  EXPECT_EQ(std::string(traced_screen.begin(), traced_screen.end()), screen);
  std::size_t covered = 0;
  for (const ScreenPiece& piece : trace.Pieces) covered += piece.Length;
  EXPECT_EQ(covered, screen.size());
  close(in);
  return screen;
}

TEST(TemplateConverter, RealignsAtTheNextCursorMove) {
  const struct {
    const char* Name;
    std::string TemplateBytes;
    std::string Screen;
  } cases[] = {
      {"shift 3, cursor forward", "@+\x1b[10C|", "12345\x1b[3D\x1b[10C|"},
      {"shift -2, cursor up", "@-\x1b[2A|", "\x1b[2C\x1b[2A|"},
      {"cursor back is a move too", "@+\x1b[5D|", "12345\x1b[3D\x1b[5D|"},
      {"cursor down", "@+\x1b[2B|", "12345\x1b[3D\x1b[2B|"},
      {"shift is undone once", "@+\x1b[2C\x1b[3C", "12345\x1b[3D\x1b[2C\x1b[3C"},
      {"two shifts on one line, each undone", "@+\x1b[5C|@-\x1b[5C|", "12345\x1b[3D\x1b[5C|\x1b[2C\x1b[5C|"},
      {"colour sequence without A-D: shift stays", "@+\x1b[0;1mx\x1b[5C|", "12345\x1b[0;1mx\x1b[3D\x1b[5C|"},
      {"colour sequence holding A is taken as a move", "@+\x1b[1mAB", "12345\x1b[3D\x1b[1mAB"},
      {"cursor position: the first five bytes hold no A-D", "@+\x1b[12;40H", "12345\x1b[12;40H"},
      {"shifts add up", "@+@+@-\x1b[B||", "1234512345\x1b[4D\x1b[B||"},
      {"shifts that cancel write no move", "@+@-@1\x1b[3C|", "12345x\x1b[3C|"},
      {"a code inside the gathered bytes is not a code", "@+\x1b[@+C", "12345\x1b[3D\x1b[@+C"},
      {"an ESC inside the gathered bytes is not special", "@+\x1b\x1b[1C", "12345\x1b[3D\x1b\x1b[1C"},
      {"line ends do not undo a shift", "@+\r\n\x1b[1C|", "12345\r\n\x1b[3D\x1b[1C|"},
      {"no shift, no move", "@m\x1b[10C", "@m\x1b[10C"},
      {"no shift: an escape passes and the code after it counts", "\x1b[10C@+", "\x1b[10C12345"},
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
      {"a 0x1A inside a gathered move is taken",
       "@+\x1b[1\x1a"
       "C|",
       "12345\x1b[3D\x1b[1\x1a"
       "C|"},
      {"wide text, cursor back by two digits", "@w\x1b[C||", std::string(40, 'w') + "\x1b[38D\x1b[C||"},
      {"123 columns become 12", "@w@w@w@+@+@+\x1b[A||", std::string(120, 'w') + "123451234512345\x1b[12D\x1b[A||"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(c.TemplateBytes), c.Screen) << c.Name;
    EXPECT_EQ(Convert(c.TemplateBytes, {}, kLargeBuffer), c.Screen) << c.Name << ", large buffer";
  }
}

TEST(TemplateConverter, ColumnShiftWrapsIn16Bits) {
  // 863 codes of 40 characters: 863 * 38 = 32794, which wraps to -32742.
  std::string template_bytes;
  for (int i = 0; i < 863; ++i) template_bytes += "@w";
  template_bytes += "\x1b[A";
  const std::string screen = Convert(template_bytes, {}, kLargeBuffer);
  EXPECT_EQ(screen.substr(863 * 40), "\x1b[32C\x1b[A\x1a\x1a");
}

TEST(TemplateConverter, EndOfFileRulesCodesAndSwitches) {
  const struct {
    const char* Name;
    std::string TemplateBytes;
    ConversionSwitches Switches;
    std::string Screen;
  } cases[] = {
      {"empty", "", {}, "\x1a"},
      {"empty with both switches", "", {true, true}, "@!\x1a\r\n@9\r\n"},
      {"no-abort only", "Hi", {true, false}, "@!Hi"},
      {"pause only", "Hi", {false, true}, "Hi\r\n@9\r\n"},
      {"text after 0x1A dropped", "AB\x1aXYZ", {}, "AB"},
      {"ends in @", "x@", {}, "x@\x1a"},
      {"0x1A first is handled",
       "\x1a"
       "AB\x1a"
       "C",
       {},
       "\x1a"
       "AB"},
      {"code character takes 0x1A", "x@\x1ayz", {}, "x@\x1ayz"},
      {"line ends pass", "Hi\r\n", {}, "Hi\r\n"},
      {"NUL bytes pass", "a\0b"s, {}, "a\0b"s},
      {"@@ consumes both bytes", "@@+", {}, "@@+"},
      {"@ before CR", "@\rx", {}, "@\rx"},
      {"@! in a template is unlisted", "@!", {}, "@!"},
      {"unlisted letter keeps its case", "@m@M@v", {}, "@m@M@v"},
  };
  for (std::size_t buffer : {1u, 2u, 3u, 7u, 4096u}) {
    for (const auto& c : cases) {
      EXPECT_EQ(Convert(c.TemplateBytes, c.Switches, buffer), c.Screen) << c.Name << ", buffer " << buffer;
    }
  }
}

TEST(TemplateConverter, A0x1AAtEveryPositionEndsTheScreenThere) {
  // Except as the first byte: that one is handled before any end test, and so copied.
  const std::string line = "Hello, caller!\r\n";
  for (std::size_t at = 0; at <= line.size(); ++at) {
    const std::string template_bytes = line.substr(0, at) + "\x1a" + line.substr(at);
    const std::string expected = at == 0 ? "\x1a" + line : line.substr(0, at);
    EXPECT_EQ(Convert(template_bytes), expected) << at;
    EXPECT_EQ(Convert(template_bytes, {}, kLargeBuffer), expected) << at;
  }
}

TEST(TemplateConverter, EveryByteValue) {
  // Every byte but "@" and 0x1A passes unchanged, NUL and ESC included.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '@' && byte != 0x1A) every_byte += static_cast<char>(byte);
  }
  EXPECT_EQ(Convert(every_byte + every_byte, {}, kLargeBuffer), every_byte + every_byte);
  EXPECT_EQ(Convert(every_byte), every_byte);

  // "@" before every byte value: each is a code, listed or not.
  std::string codes, expected;
  for (int byte = 0; byte < 256; ++byte) {
    const char code = static_cast<char>(byte);
    codes += std::string("@") + code;
    switch (code) {
      case '+':
        expected += "12345";
        break;
      case '-':
        break;
      case '1':
        expected += "x";
        break;
      case 'w':
        expected += std::string(40, 'w');
        break;
      default:
        expected += std::string("@") + code;
    }
  }
  EXPECT_EQ(Convert(codes, {}, kLargeBuffer), expected);
  EXPECT_EQ(Convert(codes), expected);
}

TEST(TemplateConverter, FastPathsStopAtTheEndOfWhatIsBuffered) {
  // A run of 33 plain bytes between two codes: one more than a fixed-size move takes.
  const std::string run33 = "abcdefghijklmnopqrstuvwxyz0123456";
  ASSERT_EQ(run33.size(), 33u);
  EXPECT_EQ(Convert("@+" + run33 + "@-", {}, kLargeBuffer), "12345" + run33);
  EXPECT_EQ(Convert("@+" + run33.substr(0, 32) + "@-", {}, kLargeBuffer), "12345" + run33.substr(0, 32));
  // A template that ends in a cursor move right after a code: only four of
  // the five gathered bytes are in the buffer, the fifth is the end's 0x1A.
  EXPECT_EQ(Convert("@+\x1b[1C", {}, kLargeBuffer), "12345\x1b[3D\x1b[1C\x1a");
}

std::string Pieces(const ConversionTrace& trace) {
  static const char* const kKinds[] = {"art", "value", "realignment", "switch"};
  std::string text;
  for (const ScreenPiece& piece : trace.Pieces) {
    text += kKinds[static_cast<int>(piece.Kind)];
    text += "@";
    text += std::to_string(piece.TemplateOffset);
    text += "+";
    text += std::to_string(piece.Length);
    if (piece.Kind == PieceKind::kRealignment) {
      text += "<";
      text += std::to_string(piece.Shift);
    }
    text += " ";
  }
  return text;
}

TEST(TemplateConverter, TraceSaysWhereEveryStretchOfTheScreenComesFrom) {
  // Offsets:  0 "@+"  2 ESC "[3C"  6 "|"  7 "@w"  9 "ab"  11 "@-"
  const std::string template_bytes = "@+\x1b[3C|@wab@-";
  for (std::size_t buffer : {3u, 4096u}) {
    SCOPED_TRACE(buffer);
    const int in = MemoryFile(template_bytes);
    std::vector<std::uint8_t> screen;
    TemplateReader reader = ReaderOf(in, buffer);
    BufferedWriter writer = MakeMemoryWriter(screen, buffer);
    ConversionTrace trace;
    ASSERT_EQ(ConvertStreamTraced(reader, writer, TestCodes(), {true, true}, trace), 0);
    close(in);
    // Runs may be split where the buffer ends; every byte is accounted for, in order.
    std::size_t covered = 0;
    for (const ScreenPiece& piece : trace.Pieces) covered += piece.Length;
    EXPECT_EQ(covered, screen.size());
    if (buffer == 4096) {
      EXPECT_EQ(Pieces(trace),
                "switch@0+2 value@0+5 realignment@2+4<3 art@2+5 value@7+40 art@9+2 value@11+0 switch@13+6 ");
    }
  }
}

// With Take set, the pieces come in batches as they are made, each after
// the bytes it describes have been written, and nothing is lost or doubled.
TEST(TemplateConverter, TraceHandsOverItsPiecesAsTheyAreMade) {
  std::string template_bytes;
  for (int i = 0; i < 3000; ++i) template_bytes += "@+\x1b[3C|";  // three pieces each
  struct Taken {
    std::vector<std::uint8_t>* Screen;
    std::size_t Written = 0;  // bytes of the screen accounted for by the pieces taken so far
    std::size_t Batches = 0;
    std::string Pieces;
    bool BytesBeforePieces = true;
  } taken;
  std::vector<std::uint8_t> screen;
  taken.Screen = &screen;
  ConversionTrace trace;
  trace.Context = &taken;
  trace.Take = [](void* context, std::span<const ScreenPiece> pieces) {
    Taken& into = *static_cast<Taken*>(context);
    ++into.Batches;
    ConversionTrace batch;
    batch.Pieces.assign(pieces.begin(), pieces.end());
    into.Pieces += Pieces(batch);
    for (const ScreenPiece& piece : pieces) into.Written += piece.Length;
    into.BytesBeforePieces &= into.Written == into.Screen->size();
  };
  const int in = MemoryFile(template_bytes);
  TemplateReader reader = ReaderOf(in, 4096);
  BufferedWriter writer = MakeMemoryWriter(screen, 4096);
  ASSERT_EQ(ConvertStreamTraced(reader, writer, TestCodes(), {}, trace), 0);
  close(in);
  EXPECT_EQ(taken.Batches, 9000 / kTraceBatch);
  EXPECT_TRUE(taken.BytesBeforePieces);
  EXPECT_LT(trace.Pieces.size(), kTraceBatch);  // the rest, after the last batch
  std::size_t covered = taken.Written;
  for (const ScreenPiece& piece : trace.Pieces) covered += piece.Length;
  EXPECT_EQ(covered, screen.size());
  // The same pieces as a trace that keeps them all.
  const int again = MemoryFile(template_bytes);
  std::vector<std::uint8_t> whole_screen;
  TemplateReader whole_reader = ReaderOf(again, 4096);
  BufferedWriter whole_writer = MakeMemoryWriter(whole_screen, 4096);
  ConversionTrace whole;
  ASSERT_EQ(ConvertStreamTraced(whole_reader, whole_writer, TestCodes(), {}, whole), 0);
  close(again);
  EXPECT_EQ(taken.Pieces + Pieces(trace), Pieces(whole));
  EXPECT_EQ(whole_screen, screen);
}

TEST(TemplateConverter, TemplateWithoutCodesIsCopiedWhateverItsSize) {
  std::string art;
  for (int i = 0; i < 100000; ++i) art += static_cast<char>(i % 251 == 0x1A || i % 251 == '@' ? 'x' : i % 251);
  EXPECT_EQ(Convert(art, {}, kLargeBuffer), art);
  EXPECT_EQ(Convert(art, {}, 5), art);
}

TEST(TemplateConverter, FailedReadsAndWritesAreReported) {
  const int unreadable = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);  // reading offset 0 fails
  const int out = memfd_create("screen", MFD_CLOEXEC);
  TemplateReader reader = MakeReader(FileHandle{unreadable}, kLargeBuffer);
  BufferedWriter writer = MakeWriter(FileHandle{out}, kLargeBuffer);
  EXPECT_EQ(ConvertStream(reader, writer, TestCodes(), {}), kDosDiskReadError);
  close(unreadable);

  // A template that ends before the size it had when it was opened has been cut while it was read.
  const int cut = MemoryFile("Hello @w");
  TemplateReader cut_reader = ReaderOf(cut, kLargeBuffer);
  ASSERT_EQ(ftruncate(cut, 5), 0);
  BufferedWriter cut_writer = MakeWriter(FileHandle{out}, kLargeBuffer);
  EXPECT_EQ(ConvertStream(cut_reader, cut_writer, TestCodes(), {}), kDosDiskReadError);
  close(cut);

  const int in = MemoryFile("Hello");
  const int read_only = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);  // not open for writing
  TemplateReader good_reader = ReaderOf(in, kLargeBuffer);
  BufferedWriter failing_writer = MakeWriter(FileHandle{read_only}, kLargeBuffer);
  EXPECT_EQ(ConvertStream(good_reader, failing_writer, TestCodes(), {}), kDosDiskWriteError);
  close(in);
  close(read_only);
  close(out);
}

}  // namespace
}  // namespace zantobel
