// The handle of an open file, the platform's own type: a descriptor on
// POSIX, a DOS file handle on DOS. Only the platform looks inside it.
#pragma once

namespace zantobel {

struct FileHandle {
  int Number = -1;
};

// No file: a handle before a file is opened into it.
inline constexpr FileHandle kNoFile{};
inline constexpr FileHandle kStandardOutput{1};

[[nodiscard]] constexpr bool IsOpen(FileHandle file) { return file.Number >= 0; }

}  // namespace zantobel
