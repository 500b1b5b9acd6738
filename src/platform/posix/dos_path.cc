#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/dos_case.h"
#include "platform/dos_error.h"

namespace zantobel {
namespace {

// Parent directories tried for a drive's root, at most; deeper trees than
// this are not BBS layouts.
constexpr int kMaxDriveRootLevels = 64;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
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
// all upper case and in all lower case. Nothing when none exists.
std::optional<std::string> FindEntry(const std::string& directory, std::string_view name) {
  if (EntryExists(Join(directory, name))) return std::string(name);
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) {
    for (bool upper : {true, false}) {
      std::string spelled = WithCase(name, upper);
      if (EntryExists(Join(directory, spelled))) return spelled;
    }
    return std::nullopt;
  }
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    if (SameDosName(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

// A link on the way that points nowhere is a missing directory, not a missing file.
bool IsDanglingLink(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

std::vector<std::string_view> SplitParts(std::string_view dos_path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || IsSeparator(dos_path[i])) {
      if (i > start) parts.push_back(dos_path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Resolves dos_path below base ("" is the current directory).
int ResolveBelow(std::string path, std::string_view dos_path, HostPath& resolved) {
  const std::vector<std::string_view> parts = SplitParts(dos_path);
  const bool names_directory = !dos_path.empty() && IsSeparator(dos_path.back());
  resolved.Exists = !path.empty();  // a base exists; an empty path names nothing
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string candidate = Join(path, parts[i]);
    if (std::optional<std::string> match = FindEntry(path, parts[i])) {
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
// its parents that holds directory_part. Nothing when there is none.
std::optional<std::string> DriveRoot(char letter, std::string_view directory_part) {
  const std::string variable = std::string("ZANTOBEL_DRIVE_") + UpperAscii(letter);
  if (const char* root = std::getenv(variable.c_str()); root != nullptr && *root != '\0') {
    if (!IsDirectory(root)) return std::nullopt;
    return std::string(root);
  }
  std::string candidate = ".";  // the current directory, then "..", "../..", ...
  for (int level = 0; level < kMaxDriveRootLevels; ++level) {
    HostPath directory;
    if (ResolveBelow(candidate, directory_part, directory) == 0 && directory.Exists && IsDirectory(directory.Path)) {
      return candidate;
    }
    if (SameEntry(candidate, "/")) break;
    candidate = candidate == "." ? ".." : candidate + "/..";
  }
  return std::nullopt;
}

bool HasDriveLetter(std::string_view dos_path) {
  return dos_path.size() >= 2 && dos_path[1] == ':' && UpperAscii(dos_path[0]) >= 'A' && UpperAscii(dos_path[0]) <= 'Z';
}

}  // namespace

int ResolveDosPath(std::string_view dos_path, HostPath& resolved) {
  if (!HasDriveLetter(dos_path)) {
    const bool absolute = !dos_path.empty() && IsSeparator(dos_path.front());
    return ResolveBelow(absolute ? "/" : "", dos_path, resolved);
  }
  // "C:NAME" is "C:\NAME": every name on a drive starts at its root.
  std::string_view on_drive = dos_path.substr(2);
  std::size_t last_separator = on_drive.find_last_of("\\/");
  if (last_separator == std::string_view::npos) last_separator = 0;
  const std::optional<std::string> root = DriveRoot(dos_path[0], on_drive.substr(0, last_separator));
  if (!root) {
    resolved.Path.clear();
    resolved.Exists = false;
    return kDosPathNotFound;
  }
  return ResolveBelow(*root, on_drive.empty() ? std::string_view("\\") : on_drive, resolved);
}

}  // namespace zantobel
