// The few system calls that the rest of the program reads and writes with.
// Each goes on after an interrupted or short transfer, so no caller has to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// FileHandle, and kFileBufferSize: how large a file buffer each platform takes (its platform_types.h).
#include "platform_types.h"

namespace zantobel {

// Writes all of bytes to fd. Returns 0, or kDosDiskWriteError when the
// system stores fewer bytes.
[[nodiscard]] int WriteAll(FileHandle fd, std::span<const std::uint8_t> bytes);

// Reads up to size bytes into data. Returns how many were read, 0 at the
// end of the file, or -1 for a failed read.
[[nodiscard]] long ReadSome(FileHandle fd, std::uint8_t* data, std::size_t size);

// Reads exactly size bytes at offset. Returns 0, or kDosDiskReadError for a
// short or failed read.
[[nodiscard]] int ReadExactlyAt(FileHandle fd, std::uint8_t* data, std::size_t size, std::uint64_t offset);

// The size of the open file fd. Returns 0 or the DOS error number.
[[nodiscard]] int FileSize(FileHandle fd, std::uint64_t& size);

// Closes fd. Returns 0 or the DOS error number.
[[nodiscard]] int CloseFile(FileHandle fd);

// Everything left to read from fd, up to the size the file has when this
// is called, into contents. Returns 0, or kDosDiskReadError for a failed
// read or a file larger than limit bytes. For the template checker.
[[nodiscard]] int ReadToEnd(FileHandle fd, std::vector<std::uint8_t>& contents, std::size_t limit);

}  // namespace zantobel
