// A fresh directory for a test, removed with everything in it when the test ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bbs_fixture.h"

namespace zantobel::test {

// Under the system's temporary directory; readable and searchable by all,
// so that runs as an unprivileged user can get in.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string Path(const std::string& name) const { return Root + "/" + name; }
  void Write(const std::string& name, std::string_view bytes) const { WriteFileBytes(Path(name), ToBytes(bytes)); }
  void Write(const std::string& name, const Bytes& bytes) const { WriteFileBytes(Path(name), bytes); }
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeDirectory(const std::string& name) const;
  // The names in a directory, sorted.
  std::vector<std::string> List(const std::string& name = ".") const;

  std::string Root;
};

}  // namespace zantobel::test
