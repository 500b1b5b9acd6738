/*
 * Checks DOS path lookup on the real file system. The fixture builds a small tree afresh for each
 * of its tests, and Resolve looks names up under it. The plain tests start from the host's root or
 * an empty path, or compare names without touching a file.
 */
#include "platform/dos_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "platform/dos_error.h"

namespace zantobel {
namespace {

using testing::TempDir;

struct Lookup {
  int error;
  HostPath path;
};

Lookup Resolve(const TempDir& dir, std::string_view dos_path) {
  Lookup lookup;
  lookup.error = ResolveDosPath(dir.path + "/" + std::string(dos_path), lookup.path);
  return lookup;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.MakeDirectory("data");
    dir.Write("data/USER.LST", "u");
    dir.Write("info.ans", "i");
    // Three names that differ only in case, so these tests need a case-sensitive file system.
    // INFO.ANS comes first in byte order, since 'N' (0x4E) sorts before 'n' (0x6E).
    dir.MakeDirectory("Afiles");
    dir.Write("Afiles/Info.Ans", "a");
    dir.Write("Afiles/INFO.ANS", "b");
    dir.Write("Afiles/info.ans", "c");
    dir.Write("plain", "p");
  }
  TempDir dir;
};

TEST_F(DosPathTest, FindsNamesInAnyCaseWithEitherSeparator) {
  const struct {
    const char* dos_path;
    const char* host_path;
    bool exists;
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos_path);
    const Lookup lookup = Resolve(dir, c.dos_path);
    EXPECT_EQ(lookup.error, 0);
    EXPECT_EQ(lookup.path.path, dir.path + "/" + c.host_path);
    EXPECT_EQ(lookup.path.exists, c.exists);
  }
}

TEST_F(DosPathTest, MissingDirectoryOnTheWayIsPathNotFound) {
  EXPECT_EQ(Resolve(dir, "nowhere\\user.lst").error, kDosPathNotFound);
  // DATA matches data, but sub is missing and is not the last name, so the walk stops there.
  EXPECT_EQ(Resolve(dir, "DATA\\sub\\user.lst").error, kDosPathNotFound);
  // A file where a directory should be is left to the open (ENOTDIR, also path not found).
  EXPECT_EQ(Resolve(dir, "PLAIN\\x").error, 0);
}

TEST(DosPath, RelativePathsAndTheRoot) {
  HostPath host;
  EXPECT_EQ(ResolveDosPath("\\", host), 0);
  EXPECT_EQ(host.path, "/");
  // host still has exists set from the root lookup, so the false below shows that each call resets
  // it.
  EXPECT_EQ(ResolveDosPath("", host), 0);
  EXPECT_EQ(host.path, "");
  EXPECT_FALSE(host.exists);
  // Found by scanning the root, so this needs a host that has /tmp and no other spelling of it.
  EXPECT_EQ(ResolveDosPath("\\TMP", host), 0);
  EXPECT_EQ(host.path, "/tmp");
  EXPECT_TRUE(host.exists);
}

TEST(DosPath, SameDosName) {
  EXPECT_TRUE(SameDosName("status.dat", "STATUS.DAT"));
  EXPECT_TRUE(SameDosName("Status.Dat", "sTATUS.dAT"));
  EXPECT_FALSE(SameDosName("status.dat", "status.da"));
  // Both pairs differ only by 0x20, as 'a' and 'A' do, so a comparison that just ignored that bit
  // would wrongly call them equal.
  EXPECT_FALSE(SameDosName("\xe9", "\xc9"));  // only a-z change case
  EXPECT_FALSE(SameDosName("[", "{"));
}

}  // namespace
}  // namespace zantobel
