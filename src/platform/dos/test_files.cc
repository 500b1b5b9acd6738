// DOS: the platform suite's files, in the int 21h double, which holds them
// in memory for one test.
#include "platform/test_files.h"

#include <algorithm>
#include <memory>

#include "platform/dos/fake_dos.h"

namespace zantobel::test {
namespace {

// Set only between StartTestFiles and EndTestFiles; the other functions use it without a null
// check.
std::unique_ptr<FakeDos> dos;

// Files, directories and devices are all keyed by this form, so a put and a later lookup agree.
// The copy supplies the terminating NUL that a string_view may lack.
std::string Kept(std::string_view name) { return DosFileName(std::string(name).c_str()); }

}  // namespace

void StartTestFiles() {
  dos = std::make_unique<FakeDos>();
  dos->Directories = {""};
  UseFakeDos(dos.get());
}

void EndTestFiles() {
  // Unhooked first, so the platform never holds a pointer to a destroyed double.
  UseFakeDos(nullptr);
  dos.reset();
}

void PutTestDirectory(std::string_view name) { dos->Directories.insert(Kept(name) + "\\"); }

void PutTestFile(std::string_view name, std::string_view bytes) {
  dos->Files[Kept(name)].Contents.assign(bytes.begin(), bytes.end());
}

void AppendToTestFile(std::string_view name, std::string_view bytes) {
  // The file must exist already: at() throws for an unknown name instead of creating it.
  std::vector<std::uint8_t>& contents = dos->Files.at(Kept(name)).Contents;
  contents.insert(contents.end(), bytes.begin(), bytes.end());
}

void PutTestDevice(std::string_view name) { dos->Devices.insert(Kept(name)); }

std::optional<std::string> TestFileBytes(std::string_view name) {
  const auto file = dos->Files.find(Kept(name));
  if (file == dos->Files.end()) return std::nullopt;
  return std::string(file->second.Contents.begin(), file->second.Contents.end());
}

std::vector<std::string> TestDirectoryListing(std::string_view directory) {
  const std::string prefix = directory.empty() ? "" : Kept(directory) + "\\";
  std::vector<std::string> names;
  for (const auto& [name, file] : dos->Files) {
    // Files deeper down have another backslash after the prefix and are left out.
    if (name.starts_with(prefix) && name.find('\\', prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  }
  for (const std::string& name : dos->Directories) {
    // Directory keys end in a backslash, so a direct child's first one after the prefix is its
    // last character: under "A\", "A\B\" gives "B", while "A\B\C\" is skipped.
    if (name.size() > prefix.size() && name.starts_with(prefix) && name.find('\\', prefix.size()) == name.size() - 1) {
      names.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 1));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zantobel::test
