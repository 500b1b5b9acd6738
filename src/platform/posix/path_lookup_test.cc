// POSIX: DOS paths found in any case, with drive letters.
#include "platform/posix/path_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/ascii_case.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace zantobel {
namespace {

struct Lookup {
  int Error;
  HostPath Host;
};

Lookup Resolve(const test::TempDir& dir, std::string_view dos_path) {
  Lookup lookup;
  lookup.Error = ResolveDosPath(dir.Root + "/" + std::string(dos_path), lookup.Host);
  return lookup;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDirectory("data");
    dir.Write("data/USER.LST", "u");
    dir.Write("info.ans", "i");
    dir.MakeDirectory("Afiles");
    dir.Write("Afiles/Info.Ans", "a");
    dir.Write("Afiles/INFO.ANS", "b");
    dir.Write("Afiles/info.ans", "c");
    dir.Write("plain", "p");
  }
  test::TempDir dir;
};

TEST_F(DosPathTest, FindsNamesInAnyCaseWithEitherSeparator) {
  const struct {
    const char* DosPath;
    const char* HostPath;
    bool Exists;
  } cases[] = {
      {"info.ans", "info.ans", true},
      {"INFO.ANS", "info.ans", true},
      {"DATA\\user.lst", "data/USER.LST", true},
      {"Data/User.Lst", "data/USER.LST", true},
      {"data\\\\USER.LST", "data/USER.LST", true},    // doubled separators are one
      {"AFILES\\Info.Ans", "Afiles/Info.Ans", true},  // the exact name wins
      {"afiles\\iNFO.aNS", "Afiles/INFO.ANS", true},  // else the first in byte order
      {"DATA\\new.ans", "data/new.ans", false},       // a new name keeps its spelling
      {"DATA\\", "data/", true},
      {".\\DATA\\..\\Info.ans", "./data/../info.ans", true},
      {"DATA.\\USER.LST.", "data/USER.LST", true},  // trailing dots are no part of a name
      {"DATA\\new.", "data/new", false},
      {"DATA\\...", "data/...", false},  // a part of dots only stays as it is
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.DosPath);
    const Lookup lookup = Resolve(dir, c.DosPath);
    EXPECT_EQ(lookup.Error, 0);
    EXPECT_EQ(lookup.Host.Path, dir.Root + "/" + c.HostPath);
    EXPECT_EQ(lookup.Host.Exists, c.Exists);
  }
}

TEST_F(DosPathTest, MissingDirectoryOnTheWayIsPathNotFound) {
  EXPECT_EQ(Resolve(dir, "nowhere\\user.lst").Error, kDosPathNotFound);
  // A colon but after a drive letter at the start names no path.
  for (const char* colon : {"DATA\\C:USER.LST", "info.ans:", "C:"}) {
    EXPECT_EQ(Resolve(dir, colon).Error, kDosPathNotFound) << colon;
  }
  EXPECT_EQ(Resolve(dir, "DATA\\sub\\user.lst").Error, kDosPathNotFound);
  // A file where a directory should be is left to the open (ENOTDIR, also path not found).
  EXPECT_EQ(Resolve(dir, "PLAIN\\x").Error, 0);
}

TEST_F(DosPathTest, NoNameClimbsAboveADrivesRoot) {
  setenv("ZANTOBEL_DRIVE_Q", dir.Root.c_str(), 1);
  const struct {
    const char* DosPath;
    int Error;
  } cases[] = {
      {"Q:\\..\\info.ans", kDosPathNotFound},
      {"Q:..\\info.ans", kDosPathNotFound},
      {"Q:\\DATA\\..\\..\\info.ans", kDosPathNotFound},
      {"Q:\\.\\..\\info.ans", kDosPathNotFound},
      {"Q:\\DATA\\..\\info.ans", 0},
      {"Q:\\.\\DATA\\.\\USER.LST", 0},
  };
  for (const auto& c : cases) {
    HostPath host;
    EXPECT_EQ(ResolveDosPath(c.DosPath, host), c.Error) << c.DosPath;
  }
  unsetenv("ZANTOBEL_DRIVE_Q");
  // Without a drive, ".." keeps its plain meaning.
  HostPath host;
  EXPECT_EQ(ResolveDosPath(dir.Root + "/data/../../" + dir.Root.substr(dir.Root.rfind('/') + 1) + "/info.ans", host),
            0);
  EXPECT_TRUE(host.Exists);
}

// Every letter from A to Z, in either case, is a drive; the characters
// beside them are no drive letters but parts of a name.
TEST_F(DosPathTest, EveryLetterFromAToZIsADrive) {
  for (const char* letter : {"A", "a", "M", "Z", "z"}) {
    SCOPED_TRACE(letter);
    const std::string variable = std::string("ZANTOBEL_DRIVE_") + UpperAscii(letter[0]);
    setenv(variable.c_str(), dir.Root.c_str(), 1);
    HostPath host;
    EXPECT_EQ(ResolveDosPath(std::string(letter) + ":\\DATA\\USER.LST", host), 0);
    EXPECT_EQ(host.Path, dir.Root + "/data/USER.LST");
    EXPECT_TRUE(host.Exists);
    unsetenv(variable.c_str());
  }
  for (const char* name : {"@:\\DATA\\USER.LST", "[:\\DATA\\USER.LST", "`:\\DATA\\USER.LST", "{:\\DATA\\USER.LST"}) {
    HostPath host;
    EXPECT_EQ(ResolveDosPath(name, host), kDosPathNotFound) << name;
  }
}

TEST(DosPath, RelativePathsAndTheRoot) {
  HostPath host;
  EXPECT_EQ(ResolveDosPath("\\", host), 0);
  EXPECT_EQ(host.Path, "/");
  EXPECT_EQ(ResolveDosPath("", host), 0);
  EXPECT_EQ(host.Path, "");
  EXPECT_FALSE(host.Exists);
  EXPECT_EQ(ResolveDosPath("\\TMP", host), 0);
  EXPECT_EQ(host.Path, "/tmp");
  EXPECT_TRUE(host.Exists);
}

}  // namespace
}  // namespace zantobel
