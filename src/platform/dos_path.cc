/*
 * Turns a DOS path into a host path by walking it one name at a time. Each name is first looked up
 * as spelled, and only if that fails is its directory scanned for a match in another case.
 * Whatever was found becomes the directory in which the next name is looked up.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/dos_error.h"

namespace zantobel {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// lstat does not follow links, so a symbolic link counts as existing even when its target is gone.
bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// The name in directory that matches name case-insensitively, first in byte
// order, or nothing.
std::optional<std::string> FindCaseInsensitive(const std::string& directory, std::string_view name) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view candidate(entry->d_name);
    // readdir gives names in no fixed order, so keeping the smallest makes the choice repeatable.
    // candidate points into the entry, which the next readdir may overwrite, hence the copy.
    if (SameDosName(candidate, name) && (!best || candidate < *best)) best = std::string(candidate);
  }
  closedir(dir);
  return best;
}

std::string Join(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

int ResolveDosPath(std::string_view dos_path, HostPath& resolved) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last name is stored too. Empty names are dropped:
  // "A//B" gives A and B.
  for (std::size_t i = 0; i <= dos_path.size(); ++i) {
    if (i == dos_path.size() || IsSeparator(dos_path[i])) {
      if (i > start) parts.push_back(dos_path.substr(start, i - start));
      start = i + 1;
    }
  }
  const bool absolute = !dos_path.empty() && IsSeparator(dos_path.front());
  const bool names_directory = !dos_path.empty() && IsSeparator(dos_path.back());

  std::string path = absolute ? "/" : "";
  resolved.exists = absolute;  // the root exists; an empty path names nothing
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    std::string candidate = Join(path, parts[i]);
    if (EntryExists(candidate)) {
      resolved.exists = true;
    } else if (std::optional<std::string> match = FindCaseInsensitive(path, parts[i])) {
      candidate = Join(path, *match);
      resolved.exists = true;
    } else if (last) {
      // A missing last name is no error: it keeps the caller's spelling, and exists reports that
      // nothing is there yet.
      resolved.exists = false;
    } else {
      resolved.path = candidate;
      resolved.exists = false;
      return kDosPathNotFound;
    }
    path = std::move(candidate);
  }
  // "DATA\" names the directory itself; keep that visible to the open.
  if (names_directory && !parts.empty()) path += '/';
  resolved.path = std::move(path);
  return 0;
}

}  // namespace zantobel
