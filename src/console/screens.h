// The program's console screens: the banner that opens every run, the usage
// screen shown before a command-line or user-number error, and error lines.
#pragma once

#include <string_view>

#include "console/console.h"

namespace zantobel {

// Clears the screen and shows the banner; leaves the normal colour.
void ShowBanner(Console& console);

// Shows the command-line syntax below the banner. Leaves the colour at
// blinking light red for the message line that follows.
void ShowUsage(Console& console);

// A message line in blinking light red, then the normal colour.
void ShowErrorLine(Console& console, std::string_view message);

}  // namespace zantobel
