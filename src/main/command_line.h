// The command line: "<User Number> <Input Ansi Filename> <Output Ansi
// Filename> [-<a,p>]", words past the fourth ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/screens.h"
#include "template/template_converter.h"

namespace zantobel {

struct CommandLine {
  std::int16_t UserNumber = 0;
  std::string InputAnsiFilename;   // at most 79 characters
  std::string OutputAnsiFilename;  // at most 79 characters
  ConversionSwitches Switches;
};

// The words of the command line as DOS sees them: the arguments joined with
// blanks and split again at every character of code 0x20 or below, so a CR
// from a DOS menu line or a TAB separates and an empty argument vanishes.
std::vector<std::string> SplitDosWords(std::span<const std::string_view> arguments);

// The number in text: leading blanks, an optional sign, then decimal
// digits (below 2^31) or "$" and hexadecimal digits (up to 32 bits), to the
// end of the text. Nothing when text is not such a number.
[[nodiscard]] std::optional<std::int32_t> ToNumber(std::string_view text);

// Fills command_line from the words (the program name not included): the
// user number's low 16 bits, the template (which must open for reading),
// the output name and the switches. Returns the stop the words call for, or
// nothing when they make a run; error is the DOS error number when the test
// of the template ran out of file handles or memory (which ends the run as
// a fatal error), else 0.
[[nodiscard]] std::optional<Stop> ParseCommandLine(std::span<const std::string> words, CommandLine& command_line,
                                                   int& error);

}  // namespace zantobel
