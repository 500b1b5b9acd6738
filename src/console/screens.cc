#include "console/screens.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "console/version.h"

namespace zantobel {
namespace {

// A table of texts, packed when the program is compiled: the texts one
// after another in one array, and each entry's fields with where its text
// ends. A table of pointers would be relocated at load time, so it would
// lie in data that the self-check cannot compare with the program's file;
// this is read-only data that it covers, every byte of it, and that keeps
// no room unused.
template <typename Fields, std::size_t kCount, std::size_t kSize>
struct PackedTexts {
  struct Entry {
    std::uint16_t End;  // where the entry's text ends in Text
    Fields Of;
  };
  Entry Entries[kCount];
  char Text[kSize];

  constexpr std::string_view TextOf(std::size_t index) const {
    const std::size_t start = index == 0 ? 0 : Entries[index - 1].End;
    return {Text + start, Entries[index].End - start};
  }
};

// The tables as they are written below: each entry's fields and its text.
// They are only read while the program is compiled (consteval), so none of
// their pointers is left in the program.
template <typename Fields>
struct TextEntry {
  Fields Of;
  std::string_view Text;
};

template <typename Fields, std::size_t kCount>
constexpr std::size_t TextSize(const std::array<TextEntry<Fields>, kCount>& entries) {
  std::size_t size = 0;
  for (const TextEntry<Fields>& entry : entries) size += entry.Text.size();
  return size;
}

template <std::size_t kSize, typename Fields, std::size_t kCount>
constexpr PackedTexts<Fields, kCount, kSize> Pack(const std::array<TextEntry<Fields>, kCount>& entries) {
  static_assert(kSize <= 0xFFFF);
  PackedTexts<Fields, kCount, kSize> table{};
  std::size_t end = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    for (char c : entries[i].Text) table.Text[end++] = c;
    table.Entries[i] = {static_cast<std::uint16_t>(end), entries[i].Of};
  }
  return table;
}

// A stretch of a screen: its colour, and the line ends written after its text.
struct Segment {
  std::uint8_t Colour;
  std::uint8_t LineEnds;
};

constexpr int kYellow = 14;
constexpr int kLightRed = 12;
constexpr int kWhite = 15;
constexpr int kLightCyan = 11;
constexpr int kLightBlue = 9;
constexpr int kCyan = 3;

// Texts are CP437: 0xF9 is the small bullet, 0xFA the middle dot.
consteval auto BannerTexts() {
  return std::to_array<TextEntry<Segment>>({
      {{kYellow, 0}, "ZANTOBEL v"},
      {{kYellow, 0}, kVersion},
      {{kLightRed, 0}, " \xF9 "},
      {{kLightRed, 0}, kReleaseDate},
      {{kLightRed, 0}, " \xF9 "},
      {{kWhite, 1}, "SysOp configurable ANSI User Info display"},
      {{kLightCyan, 1}, "Free software for Telegard SysOps, by the ZANTOBEL developers"},
      {{kLightBlue, 1}, "For use with Telegard v2.7 Bulletin Board System"},
  });
}

consteval auto UsageTexts() {
  return std::to_array<TextEntry<Segment>>({
      {{kLightCyan, 2}, "Correct command line syntax :"},
      {{kCyan, 2}, "  Zantobel <User Number> <Input Ansi Filename> <Output Ansi Filename> [-<a,p>]"},
      {{kCyan, 0}, "   \xFA The Telegard 2.7 MCI code for the users number is "},
      {{kLightCyan, 0}, "@R"},
      {{kCyan, 1}, "."},
      {{kCyan, 0}, "   \xFA The `"},
      {{kLightCyan, 0}, "Input Ansi Filename"},
      {{kCyan, 0}, "'is the ansi you've made, containing the"},
      {{kLightCyan, 1}, " ZANTOBEL"},
      {{kCyan, 1}, "       control codes that are animated in."},
      {{kCyan, 0}, "   \xFA The `"},
      {{kLightCyan, 0}, "Output Ansi Filename"},
      {{kCyan, 0}, "' is the filename of the finished product that"},
      // Wraps on the 80-column screen, leaving the name indented by seven blanks.
      {{kLightCyan, 0}, "           ZANTOBEL"},
      {{kCyan, 2}, " will create."},
      {{kCyan, 0}, "   \xFA The last parameter is optional.  It is a `"},
      {{kLightCyan, 0}, "-"},
      {{kCyan, 1}, "' followed by one or both"},
      {{kCyan, 1}, "       of these switches :"},
      {{kLightCyan, 0}, "       A "},
      {{kCyan, 1}, ": Makes the output screen \"unabortable\" for TG's ansi display"},
      {{kLightCyan, 0}, "       P "},
      {{kCyan, 2}, ": Inserts a Telegard PAUSE after the TG ansi display"},
      {{kCyan, 1}, "    Then in your telegard menu, link this command with one to display the"},
      {{kCyan, 2}, "    output ansi screen, which will be placed in your BBS' afiles directory."},
  });
}

constexpr auto kBanner = Pack<TextSize(BannerTexts())>(BannerTexts());
constexpr auto kUsage = Pack<TextSize(UsageTexts())>(UsageTexts());

struct StopMessage {
  Stop Which;
  bool AfterUsage;  // the usage screen comes first
};

// The user number in the first message is always 0: any other number passes that test.
consteval auto StopTexts() {
  return std::to_array<TextEntry<StopMessage>>({
      {{Stop::kInvalidUserNumberZero, true}, "Invalid user number #0"},
      {{Stop::kNoInputFilename, true}, "No input filename given"},
      {{Stop::kInvalidInputFile, true}, "Invalid input file."},
      {{Stop::kNoOutputFilename, true}, "No output filename given"},
      {{Stop::kStatusFileMissing, false}, "Could not find STATUS.DAT in current directory."},
      {{Stop::kInvalidUserNumber, true}, "Invalid user number"},
      {{Stop::kProgramCorrupted, false}, "The ZANTOBEL program file has been corrupted. Please install it again."},
  });
}
constexpr auto kStopMessages = Pack<TextSize(StopTexts())>(StopTexts());

template <std::size_t kCount, std::size_t kSize>
void ShowSegments(Console& console, const PackedTexts<Segment, kCount, kSize>& segments) {
  for (std::size_t i = 0; i < kCount; ++i) {
    SetTextColour(console, segments.Entries[i].Of.Colour);
    WriteText(console, segments.TextOf(i));
    for (int line = 0; line < segments.Entries[i].Of.LineEnds; ++line) WriteLineEnd(console);
  }
}

// The command-line syntax, below the banner.
void ShowUsage(Console& console) { ShowSegments(console, kUsage); }

}  // namespace

void ShowBanner(Console& console) {
  ClearScreen(console);
  ShowSegments(console, kBanner);
  RestoreNormalColour(console);
}

void ShowStop(Console& console, Stop stop) {
  for (std::size_t i = 0; i < std::size(kStopMessages.Entries); ++i) {
    const StopMessage& message = kStopMessages.Entries[i].Of;
    if (message.Which != stop) continue;
    if (message.AfterUsage) ShowUsage(console);
    SetTextColour(console, kBlinkingLightRed);
    WriteText(console, kStopMessages.TextOf(i));
    WriteLineEnd(console);
    RestoreNormalColour(console);
  }
}

std::string_view FormatRuntimeError(int number, const char* step, RuntimeErrorText& text) {
  char* end = text.Bytes;
  const auto append = [&](std::string_view part) {
    for (char c : part) {
      if (end != text.Bytes + sizeof text.Bytes - 2) *end++ = c;
    }
  };
  char digits[12];
  const std::string_view number_text(
      digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
  append("Runtime error ");
  for (std::size_t width = number_text.size(); width < 3; ++width) append("0");  // three digits at least
  append(number_text);
  append(" at ");
  append(step);
  append(".");
  return {text.Bytes, static_cast<std::size_t>(end - text.Bytes)};
}

void ShowRuntimeError(Console& console, int number, const char* step) {
  RuntimeErrorText text;
  const std::size_t length = FormatRuntimeError(number, step, text).size();
  text.Bytes[length] = '\r';
  text.Bytes[length + 1] = '\n';
  WritePlain(console, std::string_view(text.Bytes, length + 2));
}

}  // namespace zantobel
