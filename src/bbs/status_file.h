// status.dat, the BBS's status file: its first record names the directory
// that holds the user file and the afiles directory the BBS shows screens from.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace zantobel {

inline constexpr std::size_t kStatusRecordSize = 5666;
inline constexpr std::size_t kDataPathOffset = 0;
inline constexpr std::size_t kAfilesPathOffset = 80;

struct StatusPaths {
  std::string DataPath;    // joined with "user.lst" as it stands
  std::string AfilesPath;  // joined with the output name as it stands
};

// Reads the two paths (at most 79 characters each) from the first record
// of status.dat in the current directory: "Status.Dat" must open for
// reading, then "status.dat" is opened (read-only) and read. Returns 0
// with paths set, or with paths empty when the first does not open for
// reading (missing, unreadable, not a regular file); or the DOS error
// number of a failed open, read (a file shorter than one record included)
// or close, or of file handles or memory that ran out.
[[nodiscard]] int ReadStatusFile(std::optional<StatusPaths>& paths);

}  // namespace zantobel
