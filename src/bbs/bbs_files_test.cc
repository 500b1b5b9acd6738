// status.dat and user.lst read from real files in a temporary BBS
// directory: whole, short, damaged and missing ones.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs/record_fields.h"
#include "bbs/status_file.h"
#include "bbs/user_file.h"
#include "bbs_fixture.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace zantobel {
namespace {

// Each test runs with its own temporary directory as the current one, because the code under test
// opens status.dat by a bare name. TearDown goes back to the previous directory before the member
// dir is destroyed, so the process is not left standing in a directory that is being removed.
class BbsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.Root.c_str()), 0);
    dir.MakeDirectory("DATA");
  }
  void TearDown() override { std::filesystem::current_path(previous); }

  // user.lst of count records, record n's name "User n", and extra bytes after them.
  void WriteUsers(std::size_t count, std::size_t extra = 0) const {
    // The buffer starts as zeros, so the extra bytes and the fields not written below are zero.
    Bytes users(count * kUserRecordSize + extra);
    for (std::size_t n = 0; n < count; ++n) {
      PutShortString(std::span(users).subspan(n * kUserRecordSize, kUserRecordSize), kUserFieldN,
                     "User " + std::to_string(n));
    }
    // The name is in upper case while the code asks for "user.lst", so these tests also depend on
    // the search ignoring case.
    dir.Write("DATA/USER.LST", users);
  }

  test::TempDir dir;
  std::filesystem::path previous;
};

// The 40 is only an upper bound; the stored length byte decides how much of these short names is
// read.
std::string NameOf(const UserRecord& record) { return ReadShortString(record.Bytes, kUserFieldN, 40); }

TEST_F(BbsFiles, StatusFileGivesItsTwoPaths) {
  Bytes status = StatusFileBytes("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\");
  // The two added records hold 0xEE throughout, so a path read from either of them would not
  // match.
  status.resize(3 * kStatusRecordSize, 0xEE);  // only the first record counts
  dir.Write("status.dat", status);
  std::optional<StatusPaths> paths;
  ASSERT_EQ(ReadStatusFile(paths), 0);
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->DataPath, "C:\\TG\\DATA\\");
  EXPECT_EQ(paths->AfilesPath, "C:\\TG\\AFILES\\");
}

TEST_F(BbsFiles, DamagedPathsAreCutTo79Characters) {
  Bytes status = StatusFileBytes("", "");
  // The letters cover offsets 1 to 200 and so overwrite the second path's length byte at offset
  // 80, which is why that byte is set again afterwards.
  for (std::size_t i = 0; i < 200; ++i) status[kDataPathOffset + 1 + i] = static_cast<std::uint8_t>('a' + i % 26);
  status[kDataPathOffset] = 255;  // the length byte runs past the field into the next
  status[kAfilesPathOffset] = 79;
  dir.Write("STATUS.DAT", status);
  std::optional<StatusPaths> paths;
  ASSERT_EQ(ReadStatusFile(paths), 0);
  ASSERT_TRUE(paths);
  // The length 255 is cut to 79, which leaves the bytes at offsets 1 to 79.
  EXPECT_EQ(paths->DataPath, std::string(status.begin() + 1, status.begin() + 80));
  EXPECT_EQ(paths->AfilesPath.size(), 79u);
}

TEST_F(BbsFiles, ShortOrMissingStatusFile) {
  std::optional<StatusPaths> paths;
  EXPECT_EQ(ReadStatusFile(paths), 0);  // not there: no paths, and no error
  EXPECT_FALSE(paths);
  // An empty file, a single byte and one byte less than a record all count as a failed read, not
  // as a missing file.
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, kStatusRecordSize - 1}) {
    Bytes status = StatusFileBytes("DATA\\", "AFILES\\");
    status.resize(size);
    dir.Write("STATUS.DAT", status);
    EXPECT_EQ(ReadStatusFile(paths), kDosDiskReadError) << size;
    EXPECT_FALSE(paths) << size;
  }
  // The loop's last file has to go before a directory can take its name.
  std::filesystem::remove(dir.Path("STATUS.DAT"));
  dir.MakeDirectory("STATUS.DAT");  // no file: as if not there
  EXPECT_EQ(ReadStatusFile(paths), 0);
  EXPECT_FALSE(paths);
}

TEST_F(BbsFiles, CallerRecordIsTheRecordOfItsNumber) {
  // Three records have the numbers 0 to 2, so 3 is the first number past the end, even though 100
  // bytes of a fourth record follow.
  WriteUsers(3, 100);  // a partial record at the end does not count
  const struct {
    std::int16_t Number;
    const char* Name;  // nullptr: no such caller
  } cases[] = {{1, "User 1"}, {2, "User 2"}, {0, "User 0"}, {3, nullptr}, {-5, nullptr}, {INT16_MAX, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    std::optional<UserRecord> record;
    // A number without a record is not an error: the result is 0 and the record stays empty.
    EXPECT_EQ(LoadCallerRecord(c.Number, "DATA\\", record), 0);
    EXPECT_EQ(record.has_value(), c.Name != nullptr);
    if (record && c.Name != nullptr) {
      EXPECT_EQ(NameOf(*record), c.Name);
    }
  }
}

TEST_F(BbsFiles, UserFileShortOfAWholeRecordOrMissing) {
  std::optional<UserRecord> record;
  // The file has 3 * 2089 - 1 = 6266 bytes, which makes two whole records, so number 2 is out of
  // range.
  WriteUsers(2, kUserRecordSize - 1);  // one byte short of record 2
  EXPECT_EQ(LoadCallerRecord(2, "DATA\\", record), 0);
  EXPECT_FALSE(record);
  WriteUsers(0);
  EXPECT_EQ(LoadCallerRecord(1, "DATA\\", record), 0);
  EXPECT_FALSE(record);
  // The directory and the name are joined as they stand.
  WriteUsers(2);
  // Without the backslash the name is looked for in the current directory, which exists, so the
  // file is what is missing. With "NOWHERE\\" the directory itself is missing, which gives the
  // other error.
  EXPECT_EQ(LoadCallerRecord(1, "DATA", record), kDosFileNotFound);  // DATAuser.lst
  EXPECT_EQ(LoadCallerRecord(1, "NOWHERE\\", record), kDosPathNotFound);
  EXPECT_FALSE(record);
  std::filesystem::remove(dir.Path("DATA/USER.LST"));
  EXPECT_EQ(LoadCallerRecord(1, "DATA\\", record), kDosFileNotFound);
}

// Collects what Visit receives, in order, so a test can compare numbers and names with whole
// lists.
struct Visited {
  std::vector<std::uint64_t> Numbers;
  std::vector<std::string> Names;
};

// ForEachCallerRecord takes a plain function pointer, which cannot capture anything, so the
// collector arrives through context. The name is copied out during the call.
void Visit(void* context, std::uint64_t number, const UserRecord& record) {
  auto& visited = *static_cast<Visited*>(context);
  visited.Numbers.push_back(number);
  visited.Names.push_back(NameOf(record));
}

TEST_F(BbsFiles, EveryCallerRecordFromOneOn) {
  // Four whole records are numbered 0 to 3; record 0 is skipped and the 7 extra bytes make no
  // record.
  WriteUsers(4, 7);
  Visited all;
  EXPECT_EQ(ForEachCallerRecord("DATA\\", 100, Visit, &all), 0);
  EXPECT_EQ(all.Numbers, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(all.Names, (std::vector<std::string>{"User 1", "User 2", "User 3"}));
  // The limit counts visited records: 2 gives records 1 and 2, although record 3 exists.
  Visited most;
  EXPECT_EQ(ForEachCallerRecord("DATA\\", 2, Visit, &most), 0);
  EXPECT_EQ(most.Numbers, (std::vector<std::uint64_t>{1, 2}));
  Visited none;
  EXPECT_EQ(ForEachCallerRecord("NOWHERE\\", 100, Visit, &none), kDosPathNotFound);
  EXPECT_TRUE(none.Numbers.empty());
}

}  // namespace
}  // namespace zantobel
