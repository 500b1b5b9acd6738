// POSIX: the platform suite's files, in a temporary directory that is the
// current directory while a test runs.
#include "platform/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/ascii_case.h"
#include "support/temp_dir.h"

namespace zantobel::test {
namespace {

// Must be made before the chdir in StartTestFiles, because PreviousDirectory is read from the
// current directory at construction.
struct Files {
  TempDir Dir;
  std::string PreviousDirectory = std::filesystem::current_path().string();
};
// Null outside a test: the functions below use it unchecked, so they may be called only between
// StartTestFiles and EndTestFiles.
std::unique_ptr<Files> files;

std::string HostName(std::string_view name) {
  std::string host(name);
  std::replace(host.begin(), host.end(), '\\', '/');
  return host;
}

}  // namespace

void StartTestFiles() {
  files = std::make_unique<Files>();
  if (chdir(files->Dir.Root.c_str()) != 0) std::abort();
}

void EndTestFiles() {
  // Goes back first, as the reset destroys the string that names the directory to return to.
  if (chdir(files->PreviousDirectory.c_str()) != 0) std::abort();
  files.reset();
}

void PutTestDirectory(std::string_view name) { files->Dir.MakeDirectory(HostName(name)); }

void PutTestFile(std::string_view name, std::string_view bytes) { files->Dir.Write(HostName(name), bytes); }

void AppendToTestFile(std::string_view name, std::string_view bytes) {
  std::FILE* file = std::fopen(files->Dir.Path(HostName(name)).c_str(), "ab");
  // fclose is checked too: buffered bytes may reach the system, and fail, only there.
  if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
    std::abort();
  }
}

void PutTestDevice(std::string_view name) {
  if (mkfifo(files->Dir.Path(HostName(name)).c_str(), 0644) != 0) std::abort();
}

std::optional<std::string> TestFileBytes(std::string_view name) {
  // Tells a missing file (nullopt) from an empty one (an empty string).
  if (!files->Dir.Exists(HostName(name))) return std::nullopt;
  return files->Dir.Read(HostName(name));
}

std::vector<std::string> TestDirectoryListing(std::string_view directory) {
  std::vector<std::string> names = files->Dir.List(directory.empty() ? "." : HostName(directory));
  // Upper case comes before the sort because "_" lies between the cases: "_X" and "a" give "A",
  // "_X", not the reverse.
  for (std::string& name : names) std::transform(name.begin(), name.end(), name.begin(), UpperAscii);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zantobel::test
