// The types and sizes that each platform defines in its own way, behind
// one name: the handle of an open file, the console's state, and how large
// the file buffers are. The build selects the platform.
#pragma once

#if defined(ZANTOBEL_PLATFORM_DOS)
#include "platform/dos/platform_types.h"
#else
#include "platform/posix/platform_types.h"
#endif
