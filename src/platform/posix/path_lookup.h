// POSIX: finding a DOS path on a file system that tells case apart.
//
// BBS software writes its paths the DOS way: "\" between directories and
// names in any case. ResolveDosPath turns such a path into a host path the
// way DOS would find it: "\" and "/" both separate directories, and each
// part that does not exist as written is matched case-insensitively (ASCII
// letters) among the names of its directory. The exact name wins; among
// several case-insensitive matches the first in byte order wins (the name
// in upper case, where it exists: it is found without a listing). In a
// directory that refuses to be listed, the name is tried as written, in
// upper case and in lower case. As on DOS, a part's trailing dots are no
// part of its name ("TRAIL." is TRAIL, "SUB.\X" is SUB\X); "." and ".."
// keep their meaning. Names are not cut to 8.3: the host's may be longer.
//
// A name that starts with a letter and a colon is on a DOS drive ("C:NAME"
// is "C:\NAME"). The drive's root is the directory that the environment
// variable ZANTOBEL_DRIVE_<LETTER> names, taken as written; without it, the
// nearest of the current directory and its parents in which the name's
// directory part is found. A board whose status.dat holds "C:\TG\DATA\",
// run from /srv/dosc/TG, so finds /srv/dosc/TG/DATA. No root means the
// name is not found, and so does a ".." at the root: as on DOS,
// "C:\..\ETC" is no path. A name without a drive has no such bound. A
// colon anywhere else ("AFILES\C:OUT.ANS", ":X") is no path either.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zantobel {

struct HostPath {
  std::string Path;     // host spelling, "/" separated
  bool Exists = false;  // the last part names an existing entry
  // What the last part is, as the lookup saw it without following a link
  // (st_mode's S_IFMT bits); 0 when it did not look (a path of no parts, or
  // a file system whose listing gives no types).
  mode_t Type = 0;
};

// Resolves dos_path. Returns 0, or kDosPathNotFound when a directory on the
// way does not exist in any case (a link that points nowhere included), a
// drive has no root or a name climbs above it, or a colon stands where no
// drive letter can; or kDosTooManyOpenFiles or
// kDosHeapOverflow when the lookup ran out of file handles or memory. A
// last part that matches nothing keeps its spelling (exists is false), so
// it can be created under the name given.
[[nodiscard]] int ResolveDosPath(std::string_view dos_path, HostPath& resolved);

}  // namespace zantobel
