// The DOS platform, built for the host, over a stand-in for DOS that keeps
// its files in memory and can be told to fail: what DOSBox cannot show.
// DOSBox reports every write to a full disk as done, ignores read-only
// attributes and never pushes a commit to the host's disk, so the disk
// full, read-only and commit-before-close paths are tested here, with the
// program's whole run on top of the platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_record.h"
#include "bbs_fixture.h"
#include "main/run_sequence.h"
#include "platform/dos/fake_dos.h"
#include "platform/error.h"
#include "platform/process.h"

namespace zantobel {
namespace {

class DosPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseFakeDos(&fake);
    fake.Files["STATUS.DAT"].Contents = StatusFileBytes("DATA\\", "AFILES\\");
    Bytes users(2 * kUserRecordSize);
    PutShortString(std::span(users).subspan(kUserRecordSize), kUserFieldN, "JOHN DOE");
    fake.Files["DATA\\USER.LST"].Contents = users;
    fake.Files["INFO.ANS"].Contents = ToBytes("Hi @N!\x1b[5C|");
    fake.Files["AFILES\\INFO1.ANS"].Contents = ToBytes("old screen");
  }
  void TearDown() override { UseFakeDos(nullptr); }

  int Run(std::vector<std::string> words) {
    Console console;
    return RunAfterSelfCheck(words, console);
  }

  std::string FileText(const std::string& name) {
    const auto file = fake.Files.find(name);
    return file == fake.Files.end() ? "(none)"
                                    : std::string(file->second.Contents.begin(), file->second.Contents.end());
  }

  FakeDos fake;
};

TEST_F(DosPlatformTest, ScreenIsCommittedAndClosedBeforeTheOldOneGoes) {
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 0);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
  const std::vector<std::string> expected = {"create AFILES\\INFO1.$$$", "commit AFILES\\INFO1.$$$",
                                             "close AFILES\\INFO1.$$$", "delete AFILES\\INFO1.ANS",
                                             "rename AFILES\\INFO1.$$$ AFILES\\INFO1.ANS"};
  EXPECT_EQ(fake.Calls, expected);
  EXPECT_EQ(fake.StandardOutput, "");
}

TEST_F(DosPlatformTest, LeftoverTemporaryIsTakenOver) {
  fake.Files["AFILES\\INFO1.$$$"].Contents = ToBytes("a dead run's screen");
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 0);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
}

TEST_F(DosPlatformTest, FullDiskIs101AndKeepsTheOldScreen) {
  for (std::size_t room : {std::size_t{0}, std::size_t{5}}) {
    fake.DiskRoom = room;
    fake.StandardOutput.clear();
    EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 101) << room;
    EXPECT_EQ(fake.StandardOutput, "Runtime error 101 at ConvertTemplate.\r\n");
    EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
    EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
  }
}

TEST_F(DosPlatformTest, TemplateCutWhileItIsReadIs100AndKeepsTheOldScreen) {
  fake.Files["INFO.ANS"].Contents = ToBytes(std::string(5000, 'x') + "@N");
  fake.CutAfterRead["INFO.ANS"] = 3000;  // after the first block of 2 KB
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 100);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 100 at ConvertTemplate.\r\n");
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
}

TEST_F(DosPlatformTest, FailedCommitIs101AndKeepsTheOldScreen) {
  fake.CommitError = 31;  // general failure
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 101);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
}

TEST_F(DosPlatformTest, ScreenNamedLikeItsTemporaryIsWrittenInPlace) {
  // Also a name that DOS cuts to the temporary's.
  for (const char* screen : {"info1.$$$", "INFO1.$$$X"}) {
    SCOPED_TRACE(screen);
    fake.Files["AFILES\\INFO1.$$$"].Contents = ToBytes("old screen");
    fake.Calls.clear();
    EXPECT_EQ(Run({"1", "INFO.ANS", screen}), 0);
    EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
    const std::vector<std::string> expected = {"create AFILES\\INFO1.$$$", "commit AFILES\\INFO1.$$$",
                                               "close AFILES\\INFO1.$$$"};
    EXPECT_EQ(fake.Calls, expected);
  }
}

TEST_F(DosPlatformTest, TemplateThatIsTheTemporaryIs005AndStays) {
  // Creating the temporary would truncate the template before it is read.
  fake.Files["AFILES\\INFO1.$$$"].Contents = ToBytes("@N's template");
  const struct {
    const char* Template;
    const char* Screen;
  } cases[] = {
      {"AFILES\\INFO1.$$$", "INFO1.ANS"},
      {"afiles/info1.$$$", "Info1.$$$"},  // and the screen itself
      {"AFILES\\INFO1.$$$ANS", "INFO1"},  // cut to 8.3 by DOS
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Template);
    fake.StandardOutput.clear();
    EXPECT_EQ(Run({"1", c.Template, c.Screen}), 5);
    EXPECT_EQ(fake.StandardOutput, "Runtime error 005 at ConvertTemplate.\r\n");
  }
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "@N's template");
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_TRUE(fake.Calls.empty());
  EXPECT_EQ(fake.Handles.size(), 1u);
}

TEST_F(DosPlatformTest, ScreenThatIsADirectoryIs005) {
  fake.Directories.insert("AFILES\\SUB\\");
  EXPECT_EQ(Run({"1", "INFO.ANS", "SUB"}), 5);
  EXPECT_EQ(Run({"1", "INFO.ANS", "SUB\\"}), 5);
  EXPECT_EQ(Run({"1", "INFO.ANS", "NEW\\"}), 3);
  EXPECT_TRUE(fake.Calls.empty());
}

TEST_F(DosPlatformTest, ReadOnlyScreenIs005AndStays) {
  fake.Files["AFILES\\INFO1.ANS"].Attributes = kReadOnly;
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 5);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 005 at ConvertTemplate.\r\n");
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_TRUE(fake.Calls.empty());
}

TEST_F(DosPlatformTest, DeviceNamesAreRefusedLikeUnreadableFiles) {
  // As the template: the usage screen and "Invalid input file.", status 0, no screen.
  for (const char* device : {"NUL", "CON", "aux", "nul.txt", "DATA\\NUL"}) {
    EXPECT_EQ(Run({"1", device, "INFO1.ANS"}), 0) << device;
  }
  EXPECT_EQ(fake.StandardOutput, "");
  // As the screen: CON.ANS is the console.
  EXPECT_EQ(Run({"1", "INFO.ANS", "CON.ANS"}), 5);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 005 at ConvertTemplate.\r\n");
  // As the user file and the status file, where a driver of that name is loaded.
  fake.Devices.insert("USER");
  fake.StandardOutput.clear();
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 5);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 005 at LoadCallerRecord.\r\n");
  fake.Devices.insert("STATUS");
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 0);  // "Could not find STATUS.DAT ..."
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_TRUE(fake.Calls.empty());
  // Every device opened was closed again.
  EXPECT_EQ(fake.Handles.size(), 1u);
}

TEST_F(DosPlatformTest, DosErrorNumbersBecomeTheRuntimeErrors) {
  const struct {
    int DosError;
    int Status;
  } cases[] = {{2, 2}, {3, 3}, {5, 5}, {4, 4}, {21, 152}, {31, 162}, {83, 162}};
  for (const auto& c : cases) {
    fake.OpenFails["DATA\\USER.LST"] = c.DosError;
    EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), c.Status) << c.DosError;
  }
  fake.OpenFails.clear();
  fake.Files["STATUS.DAT"].Contents.resize(kStatusRecordSize - 1);
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 100);
  fake.Files["STATUS.DAT"].Contents = StatusFileBytes("NOWHERE\\", "AFILES\\");
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 3);
  fake.Files["STATUS.DAT"].Contents = StatusFileBytes("DATA\\", "NOWHERE\\");
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 3);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
}

// A read that fails part-way through the template is no end of it: the
// run stops with 100 and the old screen stays.
TEST_F(DosPlatformTest, FailedTemplateReadIs100AndKeepsTheOldScreen) {
  for (std::uint32_t after : {0u, 5u}) {
    SCOPED_TRACE(after);
    fake.ReadFaults["INFO.ANS"] = {after, 30};  // read fault
    fake.StandardOutput.clear();
    EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 100);
    EXPECT_EQ(fake.StandardOutput, "Runtime error 100 at ConvertTemplate.\r\n");
    EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
    EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
  }
}

// The close writes what DOS still holds of the new screen: a close that
// fails is a failed write.
TEST_F(DosPlatformTest, FailedCloseOfTheNewScreenIs101AndKeepsTheOldScreen) {
  fake.CloseFails["AFILES\\INFO1.$$$"] = 29;  // write fault
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 101);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 101 at ConvertTemplate.\r\n");
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "old screen");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
}

// A DOS before 3.3 has no commit and answers 1, invalid function: the
// close writes the screen there.
TEST_F(DosPlatformTest, CommitThatOldDosDoesNotKnowIsNoFailure) {
  fake.CommitError = 1;
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 0);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
  EXPECT_EQ(fake.StandardOutput, "");
}

// Once the old screen is deleted, the temporary holds the only whole
// screen: a rename that fails then leaves it for the next run.
TEST_F(DosPlatformTest, FailedRenameAfterTheDeleteKeepsTheTemporary) {
  fake.RenameError = 5;
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 5);
  EXPECT_EQ(fake.StandardOutput, "Runtime error 005 at ConvertTemplate.\r\n");
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "(none)");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
  // The next run takes it over.
  fake.RenameError = 0;
  fake.StandardOutput.clear();
  EXPECT_EQ(Run({"1", "INFO.ANS", "INFO1.ANS"}), 0);
  EXPECT_EQ(FileText("AFILES\\INFO1.ANS"), "Hi JOHN DOE!\x1b[6D\x1b[5C|");
  EXPECT_EQ(FileText("AFILES\\INFO1.$$$"), "(none)");
}

// The critical errors, which the program's handler turns into failed
// calls, are the run-time errors of disk and device faults.
TEST(DosErrorNumber, CriticalErrorsAreTheRuntimeErrorsOfDiskFaults) {
  const struct {
    int DosError;
    int Number;
  } cases[] = {
      {19, 150},  // write-protected disk
      {20, 151},  // unknown unit
      {21, 152},  // drive not ready
      {22, 153},  // unknown command
      {23, 154},  // data error (CRC)
      {24, 155},  // bad request structure length
      {25, 156},  // seek error
      {26, 157},  // unknown media type
      {27, 158},  // sector not found
      {28, 159},  // printer out of paper
      {29, 160},  // write fault
      {30, 161},  // read fault
      {31, 162},  // general failure
      {83, 162},  // failed on the critical error handler's answer
      {2, 2},    {3, 3}, {4, 4}, {5, 5}, {6, 6}, {12, 12}, {18, 18}, {32, 32}, {80, 80},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorNumber(c.DosError), c.Number) << c.DosError;
}

// Ctrl-C and Ctrl-Break are ignored and a critical error fails the call
// that met it: the start-up code's two handlers are installed.
TEST_F(DosPlatformTest, BreakAndCriticalErrorHandlersAreInstalled) {
  PrepareProcess();
  const std::vector<VectorSet> expected = {{0x23, reinterpret_cast<const void*>(&ZantobelIgnoreBreak)},
                                           {0x24, reinterpret_cast<const void*>(&ZantobelFailCriticalError)}};
  EXPECT_EQ(fake.Vectors, expected);
}

}  // namespace
}  // namespace zantobel
