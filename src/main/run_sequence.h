// The run of the program, from its self-check to its exit status.
#pragma once

#include <span>
#include <string_view>

#include "console/console.h"

namespace zantobel {

// The whole run of the program started with argv: self-check, banner,
// command line, status file, the caller's record and the conversion. Ends
// the process with its exit status: 0 for every orderly stop, the DOS
// error number for a fatal I/O error.
[[noreturn]] void RunSequence(std::span<char* const> argv);

// The run without its exit: writes to console and returns the exit status.
int RunSteps(std::span<const std::string_view> arguments, Console& console);

// Everything after the self-check: banner, command line, status file,
// caller's record, conversion. Returns the exit status.
int RunAfterSelfCheck(std::span<const std::string_view> arguments, Console& console);

// The usage screen, then message in blinking light red, then the normal
// colour. Returns the exit status, 0.
int StopWithUsage(Console& console, std::string_view message);

}  // namespace zantobel
