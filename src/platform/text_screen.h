// The screen the console writes on. On DOS it is the PC text screen,
// written through the video BIOS; on a POSIX system a terminal stands in
// for it. The console (console/console.h) keeps the column and the wrap;
// these write what it asks for.
#pragma once

#include <cstdint>

// TextScreen, the screen's state, is each platform's own (its platform_types.h).
#include "platform_types.h"

namespace zantobel {

// Clears the screen and puts the cursor in its top left corner.
void ClearTextScreen(TextScreen& screen);

// Sets the foreground colour (0 to 15) and the blink; the background stays.
void SetScreenColour(TextScreen& screen, int foreground, bool blink);

// Back to the normal colour, foreground and background.
void RestoreScreenColour(TextScreen& screen);

// One CP437 character at the cursor, which moves on (but never past the
// last column: the console ends the line first).
void PutScreenCharacter(TextScreen& screen, std::uint8_t character);

// CR LF: the start of the next line, scrolling at the bottom.
void PutScreenLineEnd(TextScreen& screen);

// Writes what is gathered. A screen that cannot be written to does not
// stop the run: the screen file is the program's work.
void FlushTextScreen(TextScreen& screen);

}  // namespace zantobel
