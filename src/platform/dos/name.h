// Inside the DOS platform only: names as DOS takes them, and what a handle is.
#pragma once

#include <string_view>

#include "platform/file_handle.h"

namespace zantobel {

// A name as an ASCIIZ string for DOS. DOS's own limit on a path is far
// below the room here.
struct DosName {
  char Text[128];
};

// name, ended by a NUL (DOS ends it at a NUL inside, too). False when it
// does not fit.
bool ToDosName(std::string_view name, DosName& dos_name);

// True when the open handle is a device rather than a file (IOCTL 4400h, bit 7).
bool IsDevice(FileHandle fd);

}  // namespace zantobel
