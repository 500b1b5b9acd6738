#include "console/screens.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "console/version.h"

namespace zantobel {
namespace {

// A text held in the table itself rather than pointed at. A table of
// pointers would be relocated at load time, so it would lie in data that
// the self-check cannot compare with the program's file; these tables are
// read-only data that it covers, every length byte included.
struct FixedText {
  static constexpr std::size_t kCapacity = 80;
  char Bytes[kCapacity] = {};
  std::uint8_t Size = 0;
  bool Cut = false;  // the text did not fit

  constexpr FixedText(const char* text) : FixedText(std::string_view(text)) {}  // NOLINT: tables hold plain texts
  constexpr explicit FixedText(std::string_view text) {
    Cut = text.size() > kCapacity;
    Size = static_cast<std::uint8_t>(Cut ? kCapacity : text.size());
    for (std::size_t i = 0; i < Size; ++i) Bytes[i] = text[i];
  }
  constexpr std::string_view View() const { return {Bytes, Size}; }
};

struct Segment {
  int Colour;
  FixedText Text;
  int LineEnds;  // written after the text
};

// The banner's parts: its table is filled in at start-up by code (the
// version and date come from version.cc), so it may point at its texts.
struct BannerSegment {
  int Colour;
  std::string_view Text;
  int LineEnds;
};

constexpr std::string_view TextOf(const Segment& segment) { return segment.Text.View(); }
constexpr std::string_view TextOf(const BannerSegment& segment) { return segment.Text; }

template <typename Entry, std::size_t N>
constexpr bool NoTextCut(const Entry (&entries)[N]) {
  for (const Entry& entry : entries) {
    if (entry.Text.Cut) return false;
  }
  return true;
}

constexpr int kYellow = 14;
constexpr int kLightRed = 12;
constexpr int kWhite = 15;
constexpr int kLightCyan = 11;
constexpr int kLightBlue = 9;
constexpr int kCyan = 3;

// Texts are CP437: 0xF9 is the small bullet, 0xFA the middle dot.
// The version and date come from version.cc, so the banner is built at start-up.
const BannerSegment kBanner[] = {
    {kYellow, "ZANTOBEL v", 0},
    {kYellow, kVersion, 0},
    {kLightRed, " \xF9 ", 0},
    {kLightRed, kReleaseDate, 0},
    {kLightRed, " \xF9 ", 0},
    {kWhite, "SysOp configurable ANSI User Info display", 1},
    {kLightCyan, "Free software for Telegard SysOps, by the ZANTOBEL developers", 1},
    {kLightBlue, "For use with Telegard v2.7 Bulletin Board System", 1},
};

constexpr Segment kUsage[] = {
    {kLightCyan, "Correct command line syntax :", 2},
    {kCyan, "  Zantobel <User Number> <Input Ansi Filename> <Output Ansi Filename> [-<a,p>]", 2},
    {kCyan, "   \xFA The Telegard 2.7 MCI code for the users number is ", 0},
    {kLightCyan, "@R", 0},
    {kCyan, ".", 1},
    {kCyan, "   \xFA The `", 0},
    {kLightCyan, "Input Ansi Filename", 0},
    {kCyan, "'is the ansi you've made, containing the", 0},
    {kLightCyan, " ZANTOBEL", 1},
    {kCyan, "       control codes that are animated in.", 1},
    {kCyan, "   \xFA The `", 0},
    {kLightCyan, "Output Ansi Filename", 0},
    {kCyan, "' is the filename of the finished product that", 0},
    // Wraps on the 80-column screen, leaving the name indented by seven blanks.
    {kLightCyan, "           ZANTOBEL", 0},
    {kCyan, " will create.", 2},
    {kCyan, "   \xFA The last parameter is optional.  It is a `", 0},
    {kLightCyan, "-", 0},
    {kCyan, "' followed by one or both", 1},
    {kCyan, "       of these switches :", 1},
    {kLightCyan, "       A ", 0},
    {kCyan, ": Makes the output screen \"unabortable\" for TG's ansi display", 1},
    {kLightCyan, "       P ", 0},
    {kCyan, ": Inserts a Telegard PAUSE after the TG ansi display", 2},
    {kCyan, "    Then in your telegard menu, link this command with one to display the", 1},
    {kCyan, "    output ansi screen, which will be placed in your BBS' afiles directory.", 2},
};

struct StopMessage {
  Stop Which;
  FixedText Text;
  bool AfterUsage;  // the usage screen comes first
};

// The user number in the first message is always 0: any other number passes that test.
constexpr StopMessage kStopMessages[] = {
    {Stop::kInvalidUserNumberZero, "Invalid user number #0", true},
    {Stop::kNoInputFilename, "No input filename given", true},
    {Stop::kInvalidInputFile, "Invalid input file.", true},
    {Stop::kNoOutputFilename, "No output filename given", true},
    {Stop::kStatusFileMissing, "Could not find STATUS.DAT in current directory.", false},
    {Stop::kInvalidUserNumber, "Invalid user number", true},
    {Stop::kProgramCorrupted, "The ZANTOBEL program file has been corrupted. Please install it again.", false},
};
static_assert(NoTextCut(kUsage) && NoTextCut(kStopMessages));

template <typename Entry, std::size_t N>
void ShowSegments(Console& console, const Entry (&segments)[N]) {
  for (const Entry& segment : segments) {
    SetTextColour(console, segment.Colour);
    WriteText(console, TextOf(segment));
    for (int i = 0; i < segment.LineEnds; ++i) WriteLineEnd(console);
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
  for (const StopMessage& entry : kStopMessages) {
    if (entry.Which != stop) continue;
    if (entry.AfterUsage) ShowUsage(console);
    SetTextColour(console, kBlinkingLightRed);
    WriteText(console, entry.Text.View());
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
