// The program's console screens: the banner that opens every run, the
// orderly stops with their messages, and the report of a fatal error. Each
// function writes one whole screen and leaves the normal colour.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"

namespace zantobel {

// The orderly stops. Each ends the run with exit status 0; their messages
// stand in one table in screens.cc.
enum class Stop : std::uint8_t {
  kInvalidUserNumberZero,  // the user number is not a number, or is 0
  kNoInputFilename,
  kInvalidInputFile,
  kNoOutputFilename,
  kStatusFileMissing,
  kInvalidUserNumber,  // negative, or past the end of the user file
  kProgramCorrupted,
};

// Clears the screen and shows the banner.
void ShowBanner(Console& console);

// The stop's message in blinking light red; the command-line and
// user-number stops show the usage screen first.
void ShowStop(Console& console, Stop stop);

// The text of a fatal error's report, "Runtime error 101 at
// ConvertTemplate.": the DOS error number as three digits at least and the
// step that failed, without a line end. Both programs word the report so.
// Returns the text, which lies in text.Bytes and leaves room after it for
// a line end; allocates nothing, so that it can report memory that ran out.
struct RuntimeErrorText {
  char Bytes[96];
};
[[nodiscard]] std::string_view FormatRuntimeError(int number, const char* step, RuntimeErrorText& text);

// The report of a fatal error as one plain line outside the colours, with
// CR LF. Allocates nothing.
void ShowRuntimeError(Console& console, int number, const char* step);

}  // namespace zantobel
