// Opening the BBS's files for reading by their DOS names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace zantobel {

// File names and paths hold at most this many characters.
inline constexpr std::size_t kFileNameCapacity = 79;

// name as a file name or path holds it: its first 79 characters. Applied
// where a name is formed (taken from the command line, joined from a
// directory and a name), not where it is used.
[[nodiscard]] std::string CutFileName(std::string_view name);

// Opens the file that dos_name names, found as DOS would find it, for
// reading only, and sets size to the file's size as it was opened.
// Returns 0 and sets fd and size, or the DOS error number. Only a regular
// file opens: a directory, a FIFO or a device gives kDosAccessDenied, and
// the open never blocks.
[[nodiscard]] int OpenForReading(std::string_view dos_name, FileHandle& fd, std::uint64_t& size);

// The same without the size.
[[nodiscard]] int OpenForReading(std::string_view dos_name, FileHandle& fd);

// Opens the file as OpenForReading does, only to close it again: what
// would ready it for reading may be left out. Returns 0 and sets fd, or
// the DOS error number.
[[nodiscard]] int OpenOnlyToTest(std::string_view dos_name, FileHandle& fd);

// True when the file named by dos_name opens for reading (and so closes
// again). When it does not because the run ran out of file handles or
// memory, resource_error is that DOS error number, else 0.
[[nodiscard]] bool CanOpenForReading(std::string_view dos_name, int& resource_error);

// True when dos_name, found as OpenForReading finds it, names the file open
// as fd, by that name or any other link to it. Only the template checker
// asks, which runs on POSIX alone: the DOS platform has no such function.
[[nodiscard]] bool NamesOpenFile(std::string_view dos_name, FileHandle fd);

}  // namespace zantobel
