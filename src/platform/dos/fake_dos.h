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

namespace zantobel {

inline constexpr std::uint16_t kReadOnly = 0x01;
inline constexpr std::uint16_t kDirectory = 0x10;

struct FakeFile {
  std::vector<std::uint8_t> Contents;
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
  std::map<std::string, int> OpenFails;  // name -> DOS error number
  std::set<std::string> Devices = {"NUL", "CON", "AUX", "PRN"};
};

// Makes fake the DOS that Int21 and Int10 answer as, until it is given nullptr.
void UseFakeDos(FakeDos* fake);

}  // namespace zantobel
