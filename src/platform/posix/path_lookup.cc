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

// Whether path names an entry, and what it is without following a link:
// 1 when it does (type set), 0 when it does not, or the DOS error number
// when the lookup itself ran out of memory.
int EntryExists(const std::string& path, mode_t& type) {
  struct stat info;
  if (lstat(path.c_str(), &info) == 0) {
    type = info.st_mode & S_IFMT;
    return 1;
  }
  return errno == ENOMEM ? kDosHeapOverflow : 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.empty() ? "." : path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The same for an entry whose type the lookup saw (see HostPath): only a
// link, or an entry of unknown type, needs to be looked at again.
bool IsDirectory(const std::string& path, mode_t type) {
  return type == S_IFDIR || ((type == S_IFLNK || type == 0) && IsDirectory(path));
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
// Of all the spellings of a name, the one in upper case comes first in
// byte order, so it is looked for before the directory is listed (a board
// that came from DOS has its names so). A directory that may be searched
// but not listed still shows the name in all upper case and in all lower
// case. Returns 0 with found set (empty when none exists) and type what it
// is (see HostPath), or the DOS error number when file handles or memory
// ran out on the way: that is no answer about the name.
int FindEntry(const std::string& directory, std::string_view name, std::optional<std::string>& found, mode_t& type) {
  found.reset();
  type = 0;
  const std::string upper = WithCase(name, true);
  for (std::string_view spelled : {name, std::string_view(upper)}) {
    if (const int exists = EntryExists(Join(directory, spelled), type); exists != 0) {
      if (exists == 1) found = std::string(spelled);
      return exists == 1 ? 0 : exists;
    }
    if (upper == name) break;
  }
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOMEM) return DosErrorNumber(errno);
    std::string lower = WithCase(name, false);
    if (const int exists = EntryExists(Join(directory, lower), type); exists != 0) {
      if (exists == 1) found = std::move(lower);
      return exists == 1 ? 0 : exists;
    }
    return 0;
  }
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (SameDosName(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
      type = static_cast<mode_t>(DTTOIF(entry->d_type));  // DT_UNKNOWN is 0, as an unknown type is here
    }
  }
  closedir(dir);
  return 0;
}

// A link on the way that points nowhere is a missing directory, not a
// missing file. Only a link, or an entry of unknown type, can be one.
bool IsDanglingLink(const std::string& path, mode_t type) {
  struct stat info;
  return (type == S_IFLNK || type == 0) && stat(path.c_str(), &info) != 0 && errno == ENOENT;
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
// path lies depth directories below the drive's root, and ".." cannot
// climb above the root: DOS finds no path there. Leaves depth at the
// resolved path's. path_is_named: path is itself the resolved start of a
// name, so that a dos_path of separators alone names it as a directory.
int ResolveBelow(std::string path, std::string_view dos_path, bool on_drive, int& depth, HostPath& resolved,
                 bool path_is_named = false) {
  const std::vector<std::string_view> parts = SplitParts(dos_path);
  const bool names_directory = !dos_path.empty() && IsSeparator(dos_path.back());
  resolved.Exists = !path.empty();  // a base exists; an empty path names nothing
  resolved.Type = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (on_drive && parts[i] != ".") {
      depth += parts[i] == ".." ? -1 : 1;
      if (depth < 0) {
        resolved.Path = Join(path, parts[i]);
        resolved.Exists = false;
        return kDosPathNotFound;
      }
    }
    std::string candidate = Join(path, parts[i]);
    std::optional<std::string> match;
    if (int error = FindEntry(path, parts[i], match, resolved.Type)) return error;
    if (match) {
      candidate = Join(path, *match);
      resolved.Exists = true;
      if (!last && IsDanglingLink(candidate, resolved.Type)) {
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
  if (names_directory && (!parts.empty() || path_is_named) && path.back() != '/') path += '/';
  resolved.Path = std::move(path);
  return 0;
}

// Where a name on a drive is resolved from: the Rest of the name below
// Directory, which lies Depth directories below the drive's root and is
// the name's directory part when Named.
struct DriveStart {
  std::string Directory;
  std::string_view Rest;
  int Depth = 0;
  bool Named = false;
};

// True when path is the file system's root; top keeps the root's stat once taken.
bool IsTop(const std::string& path, std::optional<struct stat>& top) {
  if (!top) {
    struct stat root;
    if (stat("/", &root) != 0) return false;
    top = root;
  }
  struct stat here;
  return stat(path.c_str(), &here) == 0 && here.st_dev == top->st_dev && here.st_ino == top->st_ino;
}

// Where on_drive, a name on the drive letter, is resolved from. The drive's
// root is the directory that ZANTOBEL_DRIVE_<LETTER> names; without it, the
// nearest of the current directory and its parents in which the name's
// directory part is found, and the rest of the name is resolved from that
// directory part as it was found there. Returns 0 with start set (empty
// when the drive has no root), or the DOS error number of resources that
// ran out.
int DriveStartOf(char letter, std::string_view on_drive, std::optional<DriveStart>& start) {
  start.reset();
  const std::string variable = std::string("ZANTOBEL_DRIVE_") + UpperAscii(letter);
  if (const char* named = std::getenv(variable.c_str()); named != nullptr && *named != '\0') {
    if (IsDirectory(named)) start = DriveStart{named, on_drive, 0};
    return 0;
  }
  std::size_t last_separator = on_drive.find_last_of("\\/");
  if (last_separator == std::string_view::npos) last_separator = 0;
  const std::string_view directory_part = on_drive.substr(0, last_separator);
  std::optional<struct stat> top;
  std::string candidate = ".";  // the current directory, then "..", "../..", ...
  for (int level = 0; level < kMaxDriveRootLevels; ++level) {
    HostPath directory;
    int depth = 0;
    const int error = ResolveBelow(candidate, directory_part, true, depth, directory);
    if (RanOutOfResources(error)) return error;
    if (error == 0 && directory.Exists && IsDirectory(directory.Path, directory.Type)) {
      const bool named = !SplitParts(directory_part).empty();
      start = DriveStart{std::move(directory.Path), on_drive.substr(last_separator), depth, named};
      return 0;
    }
    if (IsTop(candidate, top)) break;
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
    int depth = 0;
    return ResolveBelow(absolute ? "/" : "", dos_path, false, depth, resolved);
  }
  // "C:NAME" is "C:\NAME": every name on a drive starts at its root.
  const std::string_view on_drive = dos_path.size() > 2 ? dos_path.substr(2) : std::string_view("\\");
  std::optional<DriveStart> start;
  if (int error = DriveStartOf(dos_path[0], on_drive, start)) return error;
  if (!start) {
    resolved.Path.clear();
    resolved.Exists = false;
    return kDosPathNotFound;
  }
  return ResolveBelow(std::move(start->Directory), start->Rest, true, start->Depth, resolved, start->Named);
}

}  // namespace zantobel
