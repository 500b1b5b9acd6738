// The program's version and release date, written here only: the banner
// shows them, CMakeLists.txt reads the version from this file for the
// package, and the manual pages are generated with both.
#pragma once

namespace zantobel {

inline constexpr char kVersion[] = "1.30";             // major.minor
inline constexpr char kReleaseDate[] = "22-Dec-2026";  // as the banner shows it: DD-Mon-YYYY

}  // namespace zantobel
