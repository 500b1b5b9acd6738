/*
 * Gives a test its own directory under the system's temporary path and deletes it with the object.
 * Names passed to the methods are resolved inside that root, and a setup step that fails aborts
 * the test program.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zantobel::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zantobel-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real name
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Root = pattern;
  // mkdtemp creates the directory with 0700, which would shut out runs under another user.
  chmod(Root.c_str(), 0755);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test did to the modes.
  chmod(Root.c_str(), 0755);
  // A directory is visited before the iterator descends into it, so its mode is repaired in time.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Root, ignored)) {
    // chmod follows symbolic links and could change a directory outside the root.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) chmod(entry.path().c_str(), 0755);
  }
  std::filesystem::remove_all(Root, ignored);
}

std::string TempDir::Read(const std::string& name) const {
  const Bytes bytes = ReadFileBytes(Path(name));
  return std::string(bytes.begin(), bytes.end());
}

bool TempDir::Exists(const std::string& name) const {
  struct stat info;
  // lstat also counts a link whose target is gone.
  return lstat(Path(name).c_str(), &info) == 0;
}

void TempDir::MakeDirectory(const std::string& name) const {
  if (mkdir(Path(name).c_str(), 0755) != 0) std::abort();
}

std::vector<std::string> TempDir::List(const std::string& name) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Path(name))) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets tests compare with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zantobel::test
