// Opening the BBS's files for reading by their DOS names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform_types.h"

namespace zantobel {

// File names and paths hold at most this many characters.
inline constexpr std::size_t kFileNameCapacity = 79;

// name as a file name or path holds it: its first 79 characters. Applied
// where a name is formed (taken from the command line, joined from a
// directory and a name), not where it is used.
std::string CutFileName(std::string_view name);

// Opens the file that dos_name names, found as DOS would find it, for
// reading only. Returns 0 and sets fd, or the DOS error number. Only a
// regular file opens: a directory, a FIFO or a device gives
// kDosAccessDenied, and the open never blocks.
int OpenForReading(std::string_view dos_name, FileHandle& fd);

// The same, and sets size to the file's size as it was opened.
int OpenForReading(std::string_view dos_name, FileHandle& fd, std::uint64_t& size);

// True when the file named by dos_name opens for reading (and so closes
// again). When it does not because the run ran out of file handles or
// memory, resource_error is that DOS error number, else 0.
bool CanOpenForReading(std::string_view dos_name, int& resource_error);

// True when dos_name, found as OpenForReading finds it, names the file open
// as fd, by that name or any other link to it. For the template checker,
// which the DOS platform does not run.
bool NamesOpenFile(std::string_view dos_name, FileHandle fd);

}  // namespace zantobel
