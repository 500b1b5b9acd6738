// A stand-in for DOS, for the DOS platform built for the host: its files in
// memory, and faults that DOSBox never shows. It answers the platform's
// doors to the machine (platform/dos/calls.h), Int21 and Int10, in place of
// the real interrupt instructions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The start-up code's handlers of int 23h and int 24h, which the platform installs.
extern "C" void ZantobelIgnoreBreak();
extern "C" void ZantobelFailCriticalError();

namespace zantobel {

inline constexpr std::uint16_t kReadOnly = 0x01;
inline constexpr std::uint16_t kDirectory = 0x10;

struct FakeFile {
  std::vector<std::uint8_t> Contents;
  std::uint16_t Attributes = 0;
};

struct OpenFile {
  std::string Name;  // empty for a device
  std::string Device;
  std::uint32_t Position = 0;
  bool Created = false;
  bool Written = false;
};

// A read of a file that fails (AX = Error) once Position has reached After.
struct ReadFault {
  std::uint32_t After = 0;
  int Error = 30;  // read fault
};

// An interrupt vector set (int 21h 25h): its number and the handler DS:DX gave.
struct VectorSet {
  std::uint8_t Number;
  const void* Handler;
  bool operator==(const VectorSet&) const = default;
};

// DOS with its files in memory: names are found in any case ("/" is "\",
// each part cut to 8.3) and kept in upper case, and a name whose base is a
// device's (NUL, CON, AUX, PRN) is that device, in any directory.
struct FakeDos {
  std::set<std::string> Directories = {"", "DATA\\", "AFILES\\"};
  std::map<std::string, FakeFile> Files;
  std::map<int, OpenFile> Handles = {{1, {"", "CON"}}};
  int NextHandle = 5;
  std::string StandardOutput;
  std::vector<std::string> Calls;               // what changed files, in order (closes of created files only)
  std::size_t DiskRoom = SIZE_MAX;              // bytes the disk still takes
  int CommitError = 0;                          // what commit (68h) fails with: 1 on a DOS before 3.3, which has none
  int RenameError = 0;                          // what rename (56h) fails with
  std::map<std::string, int> OpenFails;         // name -> DOS error number
  std::map<std::string, ReadFault> ReadFaults;  // name -> where its reads fail
  std::map<std::string, int> CloseFails;        // name -> DOS error number of the close of a file created there
  std::map<std::string, std::size_t> CutAfterRead;  // name -> the size it is cut to after a read of it
  std::set<std::string> Devices = {"NUL", "CON", "AUX", "PRN"};
  std::vector<VectorSet> Vectors;
};

// name as the double keeps it: upper case, "\" between directories, each part cut to 8.3.
std::string DosFileName(const char* name);

// Makes fake the DOS that Int21 and Int10 answer as, until it is given nullptr.
void UseFakeDos(FakeDos* fake);

}  // namespace zantobel
