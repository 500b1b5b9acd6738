// Opening the BBS's files for reading by their DOS names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zantobel {

// File names and paths hold at most this many characters; longer ones are cut.
inline constexpr std::size_t kFileNameCapacity = 79;

// The first 79 characters of name.
std::string_view CutFileName(std::string_view name);

// Opens the file named by dos_name (cut to 79 characters and resolved like
// DOS would) for reading only. Returns 0 and sets fd, or the DOS error
// number. Only a regular file opens: a directory, a FIFO or a device gives
// kDosAccessDenied, and the open never blocks.
int OpenForReading(std::string_view dos_name, int& fd);

// True when the file named by dos_name opens for reading (and so closes again).
bool CanOpenForReading(std::string_view dos_name);

// Reads exactly size bytes at offset. Returns 0, kDosDiskReadError for a
// short or failed read.
int ReadExactly(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset);

// Closes fd. Returns 0 or the DOS error number.
int CloseFile(int fd);

}  // namespace zantobel
