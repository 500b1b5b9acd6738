// The run of the program, from its self-check to its exit status.
#pragma once

#include <span>
#include <string>

#include "console/console.h"

namespace zantobel {

// The whole run of the program started with argv: the self-check, the
// banner, the command line, the status file, the caller's record and the
// conversion. Returns the exit status: 0 for every orderly stop, the DOS
// error number for a fatal error. Memory that runs out ends the process
// at once with the report and status 203.
int RunSequence(std::span<char* const> argv);

// Everything after the self-check, for words already split, writing to
// console; for harnesses that run the program's steps in-process, where no
// stamped program is loaded. Returns the exit status.
int RunAfterSelfCheck(std::span<const std::string> words, Console& console);

}  // namespace zantobel
