// POSIX: DOS paths found on a file system that tells case apart (see path_lookup.h).
#include "platform/posix/path_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "base/ascii_case.h"
#include "platform/error.h"

namespace zantobel {
namespace {

// Parent directories tried for a drive's root, at most; deeper trees than
// this are not BBS layouts.
constexpr int kMaxDriveRootLevels = 64;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Whether path names an entry: 1 when it does, 0 when it does not, or the
// DOS error number when the lookup itself ran out of memory.
int EntryExists(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) return 1;
  return errno == ENOMEM ? kDosHeapOverflow : 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameEntry(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string WithCase(std::string_view name, bool upper) {
  std::string changed(name);
  for (char& c : changed) c = upper ? UpperAscii(c) : LowerAscii(c);
  return changed;
}

// The entry of directory that name stands for: the name as written if it
// exists, else the first in byte order that matches it case-insensitively.
// A directory that may be searched but not listed still shows the name in
// all upper case and in all lower case. Returns 0 with found set (empty
// when none exists), or the DOS error number when file handles or memory
// ran out on the way: that is no answer about the name.
int FindEntry(const std::string& directory, std::string_view name, std::optional<std::string>& found) {
  found.reset();
  if (const int exists = EntryExists(Join(directory, name)); exists != 0) {
    if (exists == 1) found = std::string(name);
    return exists == 1 ? 0 : exists;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) return DosErrorNumber(errno);
    for (bool upper : {true, false}) {
      std::string spelled = WithCase(name, upper);
      if (const int exists = EntryExists(Join(directory, spelled)); exists != 0) {
        if (exists == 1) found = std::move(spelled);
        return exists == 1 ? 0 : exists;
      }
    }
    return 0;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (SameDosName(candidate, name) && (!found || candidate < *found)) found = std::string(candidate);
  }
  closedir(dir);
  return 0;
}

// A link on the way that points nowhere is a missing directory, not a missing file.
bool IsDanglingLink(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

// A part as DOS takes it: its trailing dots are no part of the name
// ("TRAIL." is TRAIL), but "." and ".." stay what they are.
std::string_view WithoutTrailingDots(std::string_view part) {
  const std::size_t last = part.find_last_not_of('.');
  return last == std::string_view::npos ? part : part.substr(0, last + 1);
}

std::vector<std::string_view> SplitParts(std::string_view dos_path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || IsSeparator(dos_path[i])) {
      if (i > start) parts.push_back(WithoutTrailingDots(dos_path.substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

// Resolves dos_path below path ("" is the current directory). On a drive,
// path is its root and ".." cannot climb above it: DOS finds no path there.
int ResolveBelow(std::string path, std::string_view dos_path, bool at_drive_root, HostPath& resolved) {
  const std::vector<std::string_view> parts = SplitParts(dos_path);
  const bool names_directory = !dos_path.empty() && IsSeparator(dos_path.back());
  resolved.Exists = !path.empty();  // a base exists; an empty path names nothing
  int depth = 0;                    // directories below the drive's root
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (at_drive_root && parts[i] != ".") {
      depth += parts[i] == ".." ? -1 : 1;
      if (depth < 0) {
        resolved.Path = Join(path, parts[i]);
        resolved.Exists = false;
        return kDosPathNotFound;
      }
    }
    std::string candidate = Join(path, parts[i]);
    std::optional<std::string> match;
    if (int error = FindEntry(path, parts[i], match)) return error;
    if (match) {
      candidate = Join(path, *match);
      resolved.Exists = true;
      if (!last && IsDanglingLink(candidate)) {
        resolved.Path = candidate;
        return kDosPathNotFound;
      }
    } else if (last) {
      resolved.Exists = false;
    } else {
      resolved.Path = candidate;
      resolved.Exists = false;
      return kDosPathNotFound;
    }
    path = std::move(candidate);
  }
  // "DATA\" names the directory itself; keep that visible to the open.
  if (names_directory && !parts.empty()) path += '/';
  resolved.Path = std::move(path);
  return 0;
}

// The host directory that stands for drive letter. ZANTOBEL_DRIVE_<LETTER>
// names it; without that, it is the nearest of the current directory and
// its parents that holds directory_part. Returns 0 with root set (empty
// when there is none), or the DOS error number of resources that ran out.
int DriveRoot(char letter, std::string_view directory_part, std::optional<std::string>& root) {
  root.reset();
  const std::string variable = std::string("ZANTOBEL_DRIVE_") + UpperAscii(letter);
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    if (IsDirectory(named)) root = std::string(named);
    return 0;
  }
  std::string candidate = ".";  // the current directory, then "..", "../..", ...
  for (int level = 0; level < kMaxDriveRootLevels; ++level) {
    HostPath directory;
    const int error = ResolveBelow(candidate, directory_part, true, directory);
    if (RanOutOfResources(error)) return error;
    if (error == 0 && directory.Exists && IsDirectory(directory.Path)) {
      root = std::move(candidate);
      return 0;
    }
    if (SameEntry(candidate, "/")) break;
    candidate = candidate == "." ? ".." : candidate + "/..";
  }
  return 0;
}

bool HasDriveLetter(std::string_view dos_path) {
  return dos_path.size() >= 2 && dos_path[1] == ':' && UpperAscii(dos_path[0]) >= 'A' && UpperAscii(dos_path[0]) <= 'Z';
}

}  // namespace

int ResolveDosPath(std::string_view dos_path, HostPath& resolved) {
  // A colon belongs only after the drive letter at the start: DOS finds no
  // path with one anywhere else ("AFILES\C:OUT.ANS").
  if (dos_path.find(':', HasDriveLetter(dos_path) ? 2 : 0) != std::string_view::npos) {
    resolved.Path.clear();
    resolved.Exists = false;
    return kDosPathNotFound;
  }
  if (!HasDriveLetter(dos_path)) {
    const bool absolute = !dos_path.empty() && IsSeparator(dos_path.front());
    return ResolveBelow(absolute ? "/" : "", dos_path, false, resolved);
  }
  // "C:NAME" is "C:\NAME": every name on a drive starts at its root.
  std::string_view on_drive = dos_path.substr(2);
  std::size_t last_separator = on_drive.find_last_of("\\/");
  if (last_separator == std::string_view::npos) last_separator = 0;
  std::optional<std::string> root;
  if (int error = DriveRoot(dos_path[0], on_drive.substr(0, last_separator), root)) return error;
  if (!root) {
    resolved.Path.clear();
    resolved.Exists = false;
    return kDosPathNotFound;
  }
  return ResolveBelow(*root, on_drive.empty() ? std::string_view("\\") : on_drive, true, resolved);
}

}  // namespace zantobel
