// The produced screen, replaced as safely as the system allows.
//
// On POSIX, atomically: the bytes go to a new file in the target directory
// that has no name (or, where the file system cannot do that or the file
// could not be named later, a hidden temporary name created exclusively).
// Only CommitOutputFile gives it the final name, in one rename, so the BBS
// never shows a torn screen and a failed run leaves the previous screen as
// it was. Replacing in one step needs write access to the directory: where
// it refuses new files, an existing screen that we may write is written
// again in place instead, under an exclusive lock, so runs beside each
// other leave one caller's whole screen. The new bytes go over the old ones
// and the file is cut to the new length only after the last of them, so a
// reader meanwhile finds the old screen or the new one (an ordinary screen
// goes out in one write), never an empty file. Without the lock (a file
// system without locks, or another process that holds one for 10 seconds)
// the screen is not rewritten. Only this mode can leave a torn screen: a
// run killed or stopped part-way (a full disk, a template cut while it is
// read) leaves the new screen's start over the old screen's tail.
//
// Every screen has four temporary names of its own, ".zantobel-<16 hex
// digits>.tmp" from a hash of the screen's name, each held under an
// exclusive lock by the run that writes it; only a fifth run beside them
// takes a random one. A run finds what a dead run of the same screen left
// by those names alone, whatever else the directory holds.
//
// On DOS, which has no atomic replace, the bytes go to the screen's base
// name with the extension "$$$" in the same directory (a leftover of a run
// that died is taken over); CommitOutputFile commits and closes it, deletes
// the old screen and renames it. After a crash the old screen is whole, or
// the new one is whole under the temporary name. A read-only screen is
// refused (005) and stays, and so is a template that DOS would find by the
// temporary's name; a screen that it would find so is written in place.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_handle.h"

namespace zantobel {

struct OutputFile {
  FileHandle Fd;
  std::string Directory;  // host directory the screen is written in
  std::string FinalPath;  // host path the screen gets
  std::string TempPath;   // the temporary's name once it has one
  bool InPlace = false;   // writing the screen itself: the directory takes no new files
  // The template, open while the screen is made (closed before the commit):
  // never written, truncated or removed.
  FileHandle SourceFd;
};

// Prepares the screen named by dos_path (found like DOS would, so an
// existing screen of that name in any case is the one replaced), to be
// made from the template open as source_fd, which was opened by the name
// source_name; the template is never written, truncated or removed (POSIX
// knows it by the open file, DOS by its name). A screen that replaces a
// regular file keeps its owner where the process may set it and its
// permission bits, less set-user-ID, set-group-ID and sticky, given to it
// just before the rename (until then the temporary is the run's own); one
// that is new or replaces a link gets 0666 less the umask. Removes first
// what a dead run of this screen left: only a regular file of the run's user
// with one link that no run holds. Rewriting in place refuses
// (kDosAccessDenied) a screen with more than one link, that is the template
// itself or that cannot be locked. Returns 0, or the DOS error number of the
// failed step.
[[nodiscard]] int CreateOutputFile(std::string_view dos_path, FileHandle source_fd, std::string_view source_name,
                                   OutputFile& output);

// Syncs the new screen's data to the disk and renames it over the final
// name (rewritten in place, cuts it to its new length first). Returns 0, or
// the DOS error number (101 when the data cannot be synced); on failure no
// temporary is left behind, but for a rename that fails on DOS after the old
// screen is gone: the temporary then holds the only screen, whole, and stays.
[[nodiscard]] int CommitOutputFile(OutputFile& output);

// Closes and removes the unfinished file; the final name is not touched.
void DiscardOutputFile(OutputFile& output);

}  // namespace zantobel
