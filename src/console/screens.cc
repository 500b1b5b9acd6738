#include "console/screens.h"

namespace zantobel {
namespace {

struct Segment {
  int colour;
  std::string_view text;
  int line_ends;  // written after the text
};

constexpr int kYellow = 14;
constexpr int kLightRed = 12;
constexpr int kWhite = 15;
constexpr int kLightCyan = 11;
constexpr int kLightBlue = 9;
constexpr int kCyan = 3;

// Texts are CP437: 0xF9 is the small bullet, 0xFA the middle dot.
constexpr Segment kBanner[] = {
    {kYellow, "ZANTOBEL v", 0},
    {kYellow, "1.30", 0},
    {kLightRed, " \xF9 ", 0},
    {kLightRed, "22-Dec-2026", 0},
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

template <std::size_t N>
void ShowSegments(Console& console, const Segment (&segments)[N]) {
  for (const Segment& segment : segments) {
    SetTextColour(console, segment.colour);
    WriteText(console, segment.text);
    for (int i = 0; i < segment.line_ends; ++i) WriteLineEnd(console);
  }
}

}  // namespace

void ShowBanner(Console& console) {
  ClearScreen(console);
  ShowSegments(console, kBanner);
  RestoreNormalColour(console);
}

void ShowUsage(Console& console) {
  ShowSegments(console, kUsage);
  SetTextColour(console, kBlinkingLightRed);
}

void ShowErrorLine(Console& console, std::string_view message) {
  SetTextColour(console, kBlinkingLightRed);
  WriteText(console, message);
  WriteLineEnd(console);
  RestoreNormalColour(console);
}

}  // namespace zantobel
