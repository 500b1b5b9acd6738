// The program's version and release date, written here only: the banner
// shows them, CMakeLists.txt reads the version from version.cc for the
// package, and the manual pages are generated with both.
#pragma once

namespace zantobel {

extern const char kVersion[];      // major.minor
extern const char kReleaseDate[];  // as the banner shows it: DD-Mon-YYYY

}  // namespace zantobel
