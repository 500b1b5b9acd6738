// status.dat, the BBS's status file: its first record names the directory
// that holds the user file and the afiles directory the BBS shows screens from.
#pragma once

#include <cstddef>
#include <string>

#include "platform/dos_error.h"

namespace zantobel {

inline constexpr std::size_t kStatusRecordSize = 5666;
inline constexpr std::size_t kDataPathOffset = 0;
inline constexpr std::size_t kAfilesPathOffset = 80;

struct StatusPaths {
  std::string DataPath;    // joined with "user.lst" as it stands
  std::string AfilesPath;  // joined with the output name as it stands
};

enum class StatusFileResult {
  kRead,
  kNotFound,  // "Status.Dat" does not open for reading in the current directory
  kFailed,    // a fatal I/O error, in error
};

// Reads the two paths (at most 79 characters each) from the first record
// of status.dat in the current directory. The file is opened read-only.
StatusFileResult ReadStatusFile(StatusPaths& paths, IoError& error);

}  // namespace zantobel
