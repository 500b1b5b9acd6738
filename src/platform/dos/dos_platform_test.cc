// The DOS platform, built for the host, over a stand-in for DOS that keeps
// its files in memory and can be told to fail: what DOSBox cannot show.
// DOSBox reports every write to a full disk as done, ignores read-only
// attributes and never pushes a commit to the host's disk, so the disk
// full, read-only and commit-before-close paths are tested here, with the
// program's whole run on top of the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_record.h"
#include "bbs_fixture.h"
#include "main/run_sequence.h"
#include "platform/dos/dos_calls.h"
#include "platform/loaded_program.h"

// The start-up code's interrupt handlers, which the platform installs.
extern "C" void ZantobelIgnoreBreak() {}
extern "C" void ZantobelFailCriticalError() {}

namespace zantobel {

// A host build has no loaded .COM image to check.
ProgramSegments LoadedReadOnlySegments() { return {}; }

namespace {

constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kDirectory = 0x10;

struct FakeFile {
  Bytes Contents;
  std::uint16_t Attributes = 0;
};

struct OpenFile {
  std::string Name;  // empty for a device
  std::uint32_t Position = 0;
  bool Created = false;
};

// DOS with its files in memory: names are upper-cased, "/" is "\", and a
// name whose base is a device's (NUL, CON, AUX, PRN) is that device, in any directory.
struct FakeDos {
  std::set<std::string> Directories = {"", "DATA\\", "AFILES\\"};
  std::map<std::string, FakeFile> Files;
  std::map<int, OpenFile> Handles = {{1, {}}};
  int NextHandle = 5;
  std::string StandardOutput;
  std::vector<std::string> Calls;   // what changed files, in order (closes of created files only)
  std::size_t DiskRoom = SIZE_MAX;  // bytes the disk still takes
  bool CommitFails = false;
  std::map<std::string, int> OpenFails;             // name -> DOS error number
  std::map<std::string, std::size_t> CutAfterRead;  // name -> the size it is cut to after a read of it
  std::set<std::string> Devices = {"NUL", "CON", "AUX", "PRN"};
};

FakeDos* dos = nullptr;

// A name's part as DOS keeps it: at most eight characters, then at most
// three after the first ".".
std::string CutTo83(const std::string& part) {
  const std::size_t dot = part.find('.');
  if (dot == std::string::npos) return part.substr(0, 8);
  return part.substr(0, std::min<std::size_t>(dot, 8)) + "." + part.substr(dot + 1, 3);
}

std::string Normal(const void* pointer) {
  std::string name = static_cast<const char*>(pointer);
  for (char& c : name) c = c == '/' ? '\\' : (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  std::string cut;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('\\', start);
    cut += CutTo83(name.substr(start, end - start));
    if (end == std::string::npos) return cut;
    cut += '\\';
    start = end + 1;
  }
}

// DOS's full name (60h): on drive C, from the root, without "." and "..".
std::string FullName(const void* pointer) {
  const std::string name = Normal(pointer);
  std::vector<std::string> parts;
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full = "C:";
  for (const std::string& part : parts) full += "\\" + part;
  return parts.empty() ? full + "\\" : full;
}

std::string DirectoryOf(const std::string& name) { return name.substr(0, name.rfind('\\') + 1); }

bool IsDeviceName(const std::string& name) {
  const std::string base = name.substr(name.rfind('\\') + 1);
  const std::string stem = base.substr(0, base.find('.'));
  return dos->Devices.count(stem) != 0;
}

void Fail(DosRegisters& r, int error) {
  r.Carry = true;
  r.AX = static_cast<std::uint16_t>(error);
}

void NewHandle(DosRegisters& r, const std::string& name, bool created = false) {
  dos->Handles[dos->NextHandle] = {name, 0, created};
  r.AX = static_cast<std::uint16_t>(dos->NextHandle++);
}

void Dispatch(DosRegisters& r) {
  const int function = r.AX >> 8;
  const auto handle = dos->Handles.find(r.BX);
  const bool handle_call = function == 0x3E || function == 0x3F || function == 0x40 || function == 0x42 ||
                           function == 0x44 || function == 0x68;
  if (handle_call && handle == dos->Handles.end()) return Fail(r, 6);
  switch (function) {
    case 0x25:  // set interrupt vector
      return;
    case 0x3C:
    case 0x3D: {
      const std::string name = Normal(r.DsDx);
      if (dos->Directories.count(DirectoryOf(name)) == 0) return Fail(r, 3);
      if (IsDeviceName(name)) return NewHandle(r, "");
      if (dos->Directories.count(name + "\\") != 0) return Fail(r, function == 0x3C ? 2 : 5);
      if (auto fault = dos->OpenFails.find(name); fault != dos->OpenFails.end()) return Fail(r, fault->second);
      const auto file = dos->Files.find(name);
      if (function == 0x3D) {
        if (file == dos->Files.end()) return Fail(r, 2);
      } else {
        if (file != dos->Files.end() && (file->second.Attributes & kReadOnly) != 0) return Fail(r, 5);
        dos->Files[name] = {{}, r.CX};
        dos->Calls.push_back("create " + name);
      }
      return NewHandle(r, name, function == 0x3C);
    }
    case 0x3E:
      if (handle->second.Created) dos->Calls.push_back("close " + handle->second.Name);
      dos->Handles.erase(handle);
      return;
    case 0x3F: {
      if (handle->second.Name.empty()) return (void)(r.AX = 0);
      const Bytes& contents = dos->Files[handle->second.Name].Contents;
      const std::size_t start = std::min<std::size_t>(handle->second.Position, contents.size());
      const std::size_t count = std::min<std::size_t>(r.CX, contents.size() - start);
      std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(start), count,
                  static_cast<std::uint8_t*>(const_cast<void*>(r.DsDx)));
      handle->second.Position += static_cast<std::uint32_t>(count);
      r.AX = static_cast<std::uint16_t>(count);
      if (auto cut = dos->CutAfterRead.find(handle->second.Name); cut != dos->CutAfterRead.end()) {
        dos->Files[handle->second.Name].Contents.resize(cut->second);
      }
      return;
    }
    case 0x40: {
      const auto* data = static_cast<const std::uint8_t*>(r.DsDx);
      if (handle->second.Name.empty()) {
        if (r.BX == 1) dos->StandardOutput.append(reinterpret_cast<const char*>(data), r.CX);
        r.AX = r.CX;
        return;
      }
      EXPECT_NE(r.CX, 0) << "a write of no bytes cuts the file";
      // A full disk takes what room is left and reports the rest unwritten, without an error.
      const std::size_t count = std::min<std::size_t>(r.CX, dos->DiskRoom);
      dos->DiskRoom -= count;
      Bytes& contents = dos->Files[handle->second.Name].Contents;
      contents.resize(std::max<std::size_t>(contents.size(), handle->second.Position + count));
      std::copy_n(data, count, contents.begin() + handle->second.Position);
      handle->second.Position += static_cast<std::uint32_t>(count);
      r.AX = static_cast<std::uint16_t>(count);
      return;
    }
    case 0x41:
    case 0x43: {
      const std::string name = Normal(r.DsDx);
      if (dos->Directories.count(DirectoryOf(name)) == 0) return Fail(r, 3);
      if (function == 0x43 && dos->Directories.count(name + "\\") != 0) return (void)(r.CX = kDirectory);
      const auto file = dos->Files.find(name);
      if (file == dos->Files.end()) return Fail(r, 2);
      if (function == 0x43) return (void)(r.CX = file->second.Attributes);
      if ((file->second.Attributes & kReadOnly) != 0) return Fail(r, 5);
      dos->Files.erase(file);
      dos->Calls.push_back("delete " + name);
      return;
    }
    case 0x42: {
      const std::uint32_t offset = static_cast<std::uint32_t>(r.CX) << 16 | r.DX;
      const std::uint32_t size =
          handle->second.Name.empty() ? 0 : static_cast<std::uint32_t>(dos->Files[handle->second.Name].Contents.size());
      const std::uint32_t base = (r.AX & 0xFF) == 0 ? 0 : (r.AX & 0xFF) == 1 ? handle->second.Position : size;
      handle->second.Position = base + offset;
      r.DX = static_cast<std::uint16_t>(handle->second.Position >> 16);
      r.AX = static_cast<std::uint16_t>(handle->second.Position);
      return;
    }
    case 0x44:
      r.DX = handle->second.Name.empty() ? 0x80 : 0;
      return;
    case 0x56: {
      const std::string from = Normal(r.DsDx), to = Normal(r.EsDi);
      if (dos->Files.count(to) != 0) return Fail(r, 5);
      const auto file = dos->Files.find(from);
      if (file == dos->Files.end()) return Fail(r, 2);
      dos->Files[to] = file->second;
      dos->Files.erase(from);
      dos->Calls.push_back("rename " + from + " " + to);
      return;
    }
    case 0x60: {
      const std::string full = FullName(r.DsSi);
      std::copy_n(full.c_str(), full.size() + 1, static_cast<char*>(const_cast<void*>(r.EsDi)));
      return;
    }
    case 0x68:
      dos->Calls.push_back("commit " + handle->second.Name);
      if (dos->CommitFails) Fail(r, 31);
      return;
    default:
      ADD_FAILURE() << "unexpected DOS call " << std::hex << r.AX;
      std::abort();
  }
}

}  // namespace

void Int21(DosRegisters& registers) {
  registers.Carry = false;
  Dispatch(registers);
}

// A colour screen of 80 columns with light grey on black at the cursor.
void Int10(DosRegisters& registers) {
  if (registers.AX == 0x0F00) registers.AX = 0x5003;
  if (registers.AX == 0x0800) registers.AX = 0x0720;
}

namespace {

class DosPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos = &fake;
    fake.Files["STATUS.DAT"].Contents = StatusFileBytes("DATA\\", "AFILES\\");
    Bytes users(2 * kUserRecordSize);
    PutShortString(std::span(users).subspan(kUserRecordSize), 0, "JOHN DOE");
    fake.Files["DATA\\USER.LST"].Contents = users;
    fake.Files["INFO.ANS"].Contents = ToBytes("Hi @N!\x1b[5C|");
    fake.Files["AFILES\\INFO1.ANS"].Contents = ToBytes("old screen");
  }
  void TearDown() override { dos = nullptr; }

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
  fake.CommitFails = true;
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

}  // namespace
}  // namespace zantobel
