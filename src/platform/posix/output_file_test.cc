// POSIX: the atomic output file where the system answers as an old kernel,
// an odd file system or a run beside this one would (system_faults.h).
#include "platform/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/open_file.h"
#include "platform/posix/system_faults.h"
#include "platform/test_files.h"

namespace zantobel::test {
namespace {

constexpr char kScreen[] = "AFILES\\OUT.ANS";
constexpr char kScreenPath[] = "AFILES/OUT.ANS";
constexpr char kNewScreen[] = "the new screen";

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSystemFaults();
    StartTestFiles();
    PutTestDirectory("AFILES");
    PutTestFile("INFO.ANS", "the template");
  }
  void TearDown() override {
    ResetSystemFaults();
    EndTestFiles();
  }
};

// Makes the screen kScreen from INFO.ANS with kNewScreen's bytes. Returns
// the first DOS error number met, or 0.
int MakeScreen() {
  FileHandle source;
  std::uint64_t size = 0;
  if (int error = OpenForReading("INFO.ANS", source, size)) return error;
  OutputFile output;
  int error = CreateOutputFile(kScreen, source, "INFO.ANS", output);
  if (error == 0) {
    error = WriteAll(output.Fd, {reinterpret_cast<const std::uint8_t*>(kNewScreen), sizeof kNewScreen - 1});
    if (error != 0) DiscardOutputFile(output);
  }
  (void)CloseFile(source);  // only read
  return error != 0 ? error : CommitOutputFile(output);
}

// The screen's own temporary names, in the order a run tries them: those
// it looks at to clean up before it begins.
std::vector<std::string> TemporaryNames() {
  ResetSystemFaults();
  EXPECT_EQ(MakeScreen(), 0);
  std::vector<std::string> names;
  for (const OpenCall& call : Faults().Opens) {
    if (call.Path.find("/.zantobel-") != std::string::npos && (call.Flags & O_CREAT) == 0) names.push_back(call.Path);
  }
  ResetSystemFaults();
  return names;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Kernels before 3.11, and some file systems, answer an open for an unnamed
// file with EISDIR, EINVAL or EOPNOTSUPP: a named temporary takes its place.
TEST_F(OutputFileTest, UnnamedFilesRefusedTakeANamedTemporary) {
  for (int refusal : {EOPNOTSUPP, EISDIR, EINVAL}) {
    SCOPED_TRACE(refusal);
    ResetSystemFaults();
    Faults().UnnamedFileErrno = refusal;
    EXPECT_EQ(MakeScreen(), 0);
    EXPECT_EQ(ExclusiveCreations().size(), 1u);
    EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
    EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OUT.ANS"});
  }
}

// A temporary name taken by something no run made (a symbolic link) is
// passed over, and left as it is.
TEST_F(OutputFileTest, TemporaryNameThatIsALinkIsPassedOver) {
  const std::vector<std::string> names = TemporaryNames();
  ASSERT_EQ(names.size(), 4u);
  ASSERT_EQ(symlink("elsewhere", names[0].c_str()), 0);
  ASSERT_EQ(unlink(kScreenPath), 0);  // a new screen: nothing to write in place instead
  Faults().UnnamedFileErrno = EOPNOTSUPP;
  EXPECT_EQ(MakeScreen(), 0);
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
  char target[16] = {};
  EXPECT_EQ(readlink(names[0].c_str(), target, sizeof target - 1), 9);
  EXPECT_STREQ(target, "elsewhere");
}

// What dead runs of this screen left at any of its four names is removed
// before the new screen is begun.
TEST_F(OutputFileTest, DeadRunsAtEveryOneOfTheFourNamesAreRemoved) {
  const std::vector<std::string> names = TemporaryNames();
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& name : names) PutTestFile(name, "a dead run's screen");
  EXPECT_EQ(MakeScreen(), 0);
  for (const std::string& name : names) EXPECT_FALSE(Exists(name)) << name;
  EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OUT.ANS"});
}

// Another run's clean-up may open the new temporary between its creation
// and its lock, take the lock and remove it. Held: the name is not ours.
TEST_F(OutputFileTest, TemporaryLockedByAnotherRunIsNotTaken) {
  Faults().UnnamedFileErrno = EOPNOTSUPP;
  int other = -1;
  std::string taken;
  Faults().BeforeLockOfNewFile = [&](const std::string& path) {
    other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    taken = path;
  };
  FileHandle source;
  std::uint64_t size = 0;
  ASSERT_EQ(OpenForReading("INFO.ANS", source, size), 0);
  OutputFile output;
  ASSERT_EQ(CreateOutputFile(kScreen, source, "INFO.ANS", output), 0);
  (void)CloseFile(source);
  // The other run ends its clean-up: the file it locked is a dead run's to it.
  ASSERT_FALSE(taken.empty());
  EXPECT_EQ(unlink(taken.c_str()), 0);
  close(other);
  EXPECT_EQ(WriteAll(output.Fd, {reinterpret_cast<const std::uint8_t*>(kNewScreen), sizeof kNewScreen - 1}), 0);
  EXPECT_EQ(CommitOutputFile(output), 0);
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
  EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OUT.ANS"});
}

// ... and once the lock is taken, the name is looked at again: the other
// run may have removed the file and let go of it before.
TEST_F(OutputFileTest, TemporaryRemovedBeforeItsLockIsMadeAgain) {
  Faults().UnnamedFileErrno = EOPNOTSUPP;
  Faults().BeforeLockOfNewFile = [](const std::string& path) {
    const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(unlink(path.c_str()), 0);
    close(other);
  };
  EXPECT_EQ(MakeScreen(), 0);
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
  EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OUT.ANS"});
}

// Without /proc (a chroot, say) the unnamed file is named by its
// descriptor, which needs the privilege that the tests run with.
TEST_F(OutputFileTest, UnnamedFileIsNamedWithoutProc) {
  if (geteuid() != 0) GTEST_SKIP() << "naming a file by its descriptor needs CAP_DAC_READ_SEARCH";
  Faults().NoProc = true;
  EXPECT_EQ(MakeScreen(), 0);
  EXPECT_TRUE(ExclusiveCreations().empty()) << "a named temporary was used";
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
  EXPECT_EQ(TestDirectoryListing("AFILES"), std::vector<std::string>{"OUT.ANS"});
}

// A run that may not give the new screen the old one's owner still gives
// it the old one's group, where it belongs to that group.
TEST_F(OutputFileTest, GroupIsKeptWhereTheOwnerCannotBe) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's screen needs root to start from";
  constexpr uid_t kRunUser = 65534;
  constexpr gid_t kRunGroup = 65534, kScreenGroup = 4242;
  constexpr uid_t kScreenOwner = 4243;
  PutTestFile(kScreen, "another user's screen");
  ASSERT_EQ(chown(kScreenPath, kScreenOwner, kScreenGroup), 0);
  ASSERT_EQ(chmod(kScreenPath, 0664), 0);
  ASSERT_EQ(chmod("AFILES", 0777), 0);
  ASSERT_EQ(chmod(".", 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t groups[] = {kScreenGroup};
    if (setgroups(1, groups) != 0 || setgid(kRunGroup) != 0 || setuid(kRunUser) != 0) _exit(126);
    _exit(MakeScreen());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  struct stat info;
  ASSERT_EQ(stat(kScreenPath, &info), 0);
  EXPECT_EQ(info.st_uid, kRunUser);
  EXPECT_EQ(info.st_gid, kScreenGroup);
  EXPECT_EQ(info.st_mode & 0777, 0664u);
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
}

// In a directory that takes no new files the screen is written in place;
// its close is then what puts it on the disk, and a failed one is 101.
TEST_F(OutputFileTest, FailedCloseAfterWritingInPlaceIs101) {
  PutTestFile(kScreen, "the previous screen");
  Faults().UnnamedFileErrno = EACCES;
  Faults().NewFileErrno = EACCES;
  Faults().FailCloseOf = kScreenPath;
  EXPECT_EQ(MakeScreen(), kDosDiskWriteError);
  Faults().FailCloseOf.clear();
  EXPECT_EQ(MakeScreen(), 0);
  EXPECT_EQ(TestFileBytes(kScreen), kNewScreen);
  EXPECT_TRUE(ExclusiveCreations().empty());
}

TEST(DosErrorNumber, HostErrorsAreTheNearestDosNumber) {
  const struct {
    int Errno;
    int Number;
  } cases[] = {
      {ENOENT, 2},   {ENOTDIR, 3},     {ENAMETOOLONG, 3}, {ELOOP, 3},   {ESTALE, 3},      {EMFILE, 4},
      {ENFILE, 4},   {EACCES, 5},      {EPERM, 5},        {EISDIR, 5},  {EROFS, 5},       {ETXTBSY, 5},
      {EBUSY, 5},    {EEXIST, 5},      {ENOTEMPTY, 5},    {EBADF, 6},   {ENOMEM, 203},    {EINVAL, 12},
      {EXDEV, 17},   {ENOSPC, 101},    {EDQUOT, 101},     {EFBIG, 101}, {EOVERFLOW, 100}, {ENXIO, 152},
      {ENODEV, 152}, {ENOMEDIUM, 152}, {ESPIPE, 156},     {EIO, 162},   {EAGAIN, 162},    {0, 162},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorNumber(c.Errno), c.Number) << c.Errno;
}

}  // namespace
}  // namespace zantobel::test
