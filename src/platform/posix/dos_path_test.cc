#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos_case.h"
#include "platform/dos_error.h"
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

TEST(DosPath, SameDosName) {
  EXPECT_TRUE(SameDosName("status.dat", "STATUS.DAT"));
  EXPECT_TRUE(SameDosName("Status.Dat", "sTATUS.dAT"));
  EXPECT_TRUE(SameDosName("az", "AZ"));  // both ends of the alphabet
  EXPECT_FALSE(SameDosName("status.dat", "status.da"));
  EXPECT_FALSE(SameDosName("\xe9", "\xc9"));  // only a-z change case
  EXPECT_FALSE(SameDosName("[", "{"));
  EXPECT_FALSE(SameDosName("@", "`"));
}

}  // namespace
}  // namespace zantobel
