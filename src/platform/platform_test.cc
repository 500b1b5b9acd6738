// The platform suite: the same tests against either implementation,
// written against the platform's headers alone. It is linked twice: with
// POSIX over a temporary directory, and with the DOS platform over the int
// 21h double (test_files.h says what each gives it).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/open_file.h"
#include "platform/output_file.h"
#include "platform/test_files.h"
#include "template/template_reader.h"

namespace zantobel::test {
namespace {

class Platform : public ::testing::Test {
 protected:
  void SetUp() override {
    StartTestFiles();
    PutTestDirectory("DATA");
    PutTestDirectory("AFILES");
    PutTestFile("DATA\\USER.LST", "0123456789");
    PutTestFile("INFO.ANS", "the template");
  }
  void TearDown() override { EndTestFiles(); }
};

std::string ReadAt(FileHandle fd, std::size_t size, std::uint64_t offset, int& error) {
  std::string bytes(size, '\0');
  error = ReadExactlyAt(fd, reinterpret_cast<std::uint8_t*>(bytes.data()), size, offset);
  return bytes;
}

TEST_F(Platform, OpensAFileAndReadsItAtAnyOffset) {
  FileHandle fd;
  std::uint64_t size = 0;
  ASSERT_EQ(OpenForReading("DATA\\USER.LST", fd, size), 0);
  EXPECT_TRUE(IsOpen(fd));
  EXPECT_EQ(size, 10u);
  int error = -1;
  EXPECT_EQ(ReadAt(fd, 3, 4, error), "456");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ReadAt(fd, 4, 0, error), "0123");  // back again
  EXPECT_EQ(error, 0);
  ReadAt(fd, 2, 9, error);  // one byte short
  EXPECT_EQ(error, kDosDiskReadError);
  std::uint64_t now = 0;
  EXPECT_EQ(FileSize(fd, now), 0);
  EXPECT_EQ(now, 10u);
  EXPECT_EQ(CloseFile(fd), 0);

  // Read in sequence: what there is, then 0 at the end.
  ASSERT_EQ(OpenForReading("DATA\\USER.LST", fd), 0);
  std::uint8_t block[8];
  EXPECT_EQ(ReadSome(fd, block, sizeof block), 8);
  EXPECT_EQ(block[7], '7');
  EXPECT_EQ(ReadSome(fd, block, sizeof block), 2);
  EXPECT_EQ(block[1], '9');
  EXPECT_EQ(ReadSome(fd, block, sizeof block), 0);
  EXPECT_EQ(CloseFile(fd), 0);
}

TEST_F(Platform, NamesAreFoundInAnyCase) {
  for (const char* name : {"DATA\\USER.LST", "data\\user.lst", "Data/User.Lst", "dAtA/uSeR.lSt"}) {
    SCOPED_TRACE(name);
    FileHandle fd;
    std::uint64_t size = 0;
    ASSERT_EQ(OpenForReading(name, fd, size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(CloseFile(fd), 0);
    int resource_error = -1;
    EXPECT_TRUE(CanOpenForReading(name, resource_error));
    EXPECT_EQ(resource_error, 0);
  }
}

TEST_F(Platform, FailuresAreTheSameDosNumbersOnBoth) {
  PutTestDevice("NUL");
  const struct {
    const char* Name;
    int Error;
  } cases[] = {
      {"MISSING.LST", kDosFileNotFound},
      {"DATA\\MISSING.LST", kDosFileNotFound},
      {"NOWHERE\\USER.LST", kDosPathNotFound},
      {"DATA", kDosAccessDenied},  // a directory
      {"NUL", kDosAccessDenied},   // a device: never read, and the open does not wait for it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FileHandle fd;
    std::uint64_t size = 0;
    EXPECT_EQ(OpenForReading(c.Name, fd, size), c.Error);
    EXPECT_EQ(OpenForReading(c.Name, fd), c.Error);
    int resource_error = -1;
    EXPECT_FALSE(CanOpenForReading(c.Name, resource_error));
    EXPECT_EQ(resource_error, 0);  // none of these ran out of anything
  }
}

TEST_F(Platform, ReadToEndReadsWhatTheFileHeldUpToALimit) {
  FileHandle fd;
  ASSERT_EQ(OpenForReading("DATA\\USER.LST", fd), 0);
  std::vector<std::uint8_t> contents = {'x'};
  EXPECT_EQ(ReadToEnd(fd, contents, 10), 0);
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "0123456789");
  EXPECT_EQ(CloseFile(fd), 0);
  ASSERT_EQ(OpenForReading("DATA\\USER.LST", fd), 0);
  EXPECT_EQ(ReadToEnd(fd, contents, 9), kDosDiskReadError);
  EXPECT_EQ(CloseFile(fd), 0);
}

// A file that grows while it is read is read as it stood when it was
// opened: a template appended to mid-run gives the screen it had.
TEST_F(Platform, AFileThatGrowsIsReadAsItStoodWhenOpened) {
  TemplateReader reader = MakeReader(kNoFile, 4);
  ASSERT_EQ(OpenForReading("INFO.ANS", reader.Fd, reader.Unread), 0);
  std::string read;
  read += static_cast<char>(Next(reader));  // the first block is read
  AppendToTestFile("INFO.ANS", " and what was added after");
  while (!AtEnd(reader)) read += static_cast<char>(Next(reader));
  EXPECT_EQ(read, "the template");
  EXPECT_FALSE(reader.Failed);
  EXPECT_EQ(CloseFile(reader.Fd), 0);
}

// The screen: whatever way each platform replaces it, after a commit the
// final name holds the new bytes and nothing else is left; after a discard
// the final name is as it was.
struct MadeScreen {
  int CreateError = -1;
  int WriteError = -1;
  int CommitError = -1;
};

MadeScreen MakeScreen(const char* name, std::string_view bytes, bool commit) {
  MadeScreen made;
  FileHandle source;
  std::uint64_t size = 0;
  if (OpenForReading("INFO.ANS", source, size) != 0) return made;
  OutputFile output;
  made.CreateError = CreateOutputFile(name, source, "INFO.ANS", output);
  if (made.CreateError == 0) {
    made.WriteError = WriteAll(output.Fd, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  (void)CloseFile(source);  // only read
  if (made.CreateError != 0) return made;
  if (commit) {
    made.CommitError = CommitOutputFile(output);
  } else {
    DiscardOutputFile(output);
  }
  return made;
}

TEST_F(Platform, CommittedScreenHasTheNewBytesUnderItsName) {
  for (const char* name : {"AFILES\\NEW.ANS", "afiles\\new.ans"}) {
    SCOPED_TRACE(name);
    const MadeScreen made = MakeScreen(name, "the screen", true);
    EXPECT_EQ(made.CreateError, 0);
    EXPECT_EQ(made.WriteError, 0);
    EXPECT_EQ(made.CommitError, 0);
    EXPECT_EQ(TestFileBytes("AFILES\\NEW.ANS"), "the screen");
    EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"NEW.ANS"});
  }
  PutTestFile("AFILES\\OLD.ANS", "the previous, longer screen");
  const MadeScreen replaced = MakeScreen("AFILES\\OLD.ANS", "the new one", true);
  EXPECT_EQ(replaced.CommitError, 0);
  EXPECT_EQ(TestFileBytes("AFILES\\OLD.ANS"), "the new one");
  EXPECT_EQ(TestDirectoryListing("AFILES"), (std::vector<std::string>{"NEW.ANS", "OLD.ANS"}));
  EXPECT_EQ(TestFileBytes("INFO.ANS"), "the template");
}

TEST_F(Platform, DiscardedScreenLeavesTheOldOneAndNothingElse) {
  PutTestFile("AFILES\\OLD.ANS", "the previous screen");
  for (const char* name : {"AFILES\\OLD.ANS", "AFILES\\NEW.ANS"}) {
    // Written whole, then thrown away: a screen that was never begun would pass too.
    const MadeScreen made = MakeScreen(name, "the new one", false);
    EXPECT_EQ(made.CreateError, 0);
    EXPECT_EQ(made.WriteError, 0);
  }
  EXPECT_EQ(TestFileBytes("AFILES\\OLD.ANS"), "the previous screen");
  EXPECT_EQ(TestFileBytes("AFILES\\NEW.ANS"), std::nullopt);
  EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OLD.ANS"});
}

TEST_F(Platform, ScreenWhereItCannotBeIsRefusedWithItsDosNumber) {
  const struct {
    const char* Name;
    int Error;
  } cases[] = {
      {"NOWHERE\\NEW.ANS", kDosPathNotFound}, {"DATA", kDosAccessDenied},  // a directory
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MakeScreen(c.Name, "the screen", true).CreateError, c.Error);
  }
  EXPECT_EQ(TestDirectoryListing(""), (std::vector<std::string>{"AFILES", "DATA", "INFO.ANS"}));
}

}  // namespace
}  // namespace zantobel::test
