// DOS, for the host-built tests: the int 21h and int 10h double (see fake_dos.h).
#include "platform/dos/fake_dos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/ascii_case.h"
#include "platform/dos/calls.h"
#include "platform/loaded_program.h"

// The start-up code's interrupt handlers: only their addresses count here.
extern "C" void ZantobelIgnoreBreak() {}
extern "C" void ZantobelFailCriticalError() {}

namespace zantobel {

// A host build has no loaded .COM image to check.
ProgramSegments LoadedReadOnlySegments() { return {}; }
std::uint64_t MixLoaderTables(std::uint64_t state, std::span<const std::uint8_t>) { return state; }

namespace {

// Set only by UseFakeDos and used without a null check, so a fake must be in place before Int21 is
// called. Int10 and the name helpers that only cut or join text work without one.
FakeDos* dos = nullptr;

// A name's part as DOS keeps it: at most eight characters, then at most
// three after the first ".".
std::string CutTo83(const std::string& part) {
  // "SCREEN.BACKUP" becomes "SCREEN.BAC". For ".." the first dot is at 0, so the empty stem, "."
  // and the remaining "." give ".." back, which FullName relies on.
  const std::size_t dot = part.find('.');
  if (dot == std::string::npos) return part.substr(0, 8);
  return part.substr(0, std::min<std::size_t>(dot, 8)) + "." + part.substr(dot + 1, 3);
}

// The keys of Files, Directories and the fault maps are compared with this form:
// "data/longfilename.text" becomes "DATA\LONGFILE.TEX".
std::string Normal(const void* pointer) {
  std::string name = static_cast<const char*>(pointer);
  for (char& c : name) c = c == '/' ? '\\' : UpperAscii(c);
  std::string cut;
  for (std::size_t start = 0;;) {
    const std::size_t end = name.find('\\', start);
    // On the last part end is npos; the huge count is then clamped by substr to the rest of the
    // name.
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
  // The bound includes size(), so a trailing "\" yields one last empty part, which is skipped
  // below.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('\\', start);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(start, end - start);
    if (part == "..") {
      // A ".." at the root has nothing to take away and is dropped: "DATA\..\..\A.ANS" gives
      // "C:\A.ANS".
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

// A name without "\" gives "", because npos + 1 wraps to 0; that is the entry for the current
// directory in Directories.
std::string DirectoryOf(const std::string& name) { return name.substr(0, name.rfind('\\') + 1); }

// The device that name is, or "" for none.
std::string DeviceOf(const std::string& name) {
  // The directory and extension are ignored, so "DATA\NUL.TXT" is NUL. The name must already be in
  // upper case.
  const std::string base = name.substr(name.rfind('\\') + 1);
  const std::string stem = base.substr(0, base.find('.'));
  return dos->Devices.count(stem) != 0 ? stem : "";
}

void Fail(DosRegisters& r, int error) {
  r.Carry = true;
  r.AX = static_cast<std::uint16_t>(error);
}

void NewHandle(DosRegisters& r, const std::string& name, const std::string& device, bool created = false) {
  // Numbers only count up, so a closed handle's number is not given out again and its later use
  // fails with 6. An empty name marks a device to the other calls.
  dos->Handles[dos->NextHandle] = {name, device, 0, created, false};
  r.AX = static_cast<std::uint16_t>(dos->NextHandle++);
}

void Dispatch(DosRegisters& r) {
  const int function = r.AX >> 8;
  const auto handle = dos->Handles.find(r.BX);
  const bool handle_call = function == 0x3E || function == 0x3F || function == 0x40 || function == 0x42 ||
                           function == 0x44 || function == 0x68;
  // From here on the handle cases may dereference the iterator; calls that take no handle ignore
  // it, whatever BX held.
  if (handle_call && handle == dos->Handles.end()) return Fail(r, 6);
  switch (function) {
    case 0x25:  // set interrupt vector
      dos->Vectors.push_back({static_cast<std::uint8_t>(r.AX), r.DsDx});
      return;
    case 0x3C:
    case 0x3D: {
      const std::string name = Normal(r.DsDx);
      // The order of these checks decides the error: a missing directory gives 3 even for a device
      // name, and a device is recognised before any file or injected fault is looked up.
      if (dos->Directories.count(DirectoryOf(name)) == 0) return Fail(r, 3);
      if (const std::string device = DeviceOf(name); !device.empty()) return NewHandle(r, "", device);
      if (dos->Directories.count(name + "\\") != 0) return Fail(r, function == 0x3C ? 2 : 5);
      if (auto fault = dos->OpenFails.find(name); fault != dos->OpenFails.end()) return Fail(r, fault->second);
      const auto file = dos->Files.find(name);
      if (function == 0x3D) {
        if (file == dos->Files.end()) return Fail(r, 2);
      } else {
        if (file != dos->Files.end() && (file->second.Attributes & kReadOnly) != 0) return Fail(r, 5);
        // Creating over an existing file empties it and replaces its attributes with CX.
        dos->Files[name] = {{}, r.CX};
        dos->Calls.push_back("create " + name);
      }
      return NewHandle(r, name, "", function == 0x3C);
    }
    case 0x3E: {
      // A close that fails has still given the handle back.
      const OpenFile closed = handle->second;
      dos->Handles.erase(handle);
      if (const auto fault = dos->CloseFails.find(closed.Name); closed.Created && fault != dos->CloseFails.end()) {
        return Fail(r, fault->second);
      }
      if (closed.Created) dos->Calls.push_back("close " + closed.Name);
      return;
    }
    case 0x3F: {
      if (handle->second.Name.empty()) return (void)(r.AX = 0);
      const std::vector<std::uint8_t>& contents = dos->Files[handle->second.Name].Contents;
      std::size_t end = contents.size();
      if (const auto fault = dos->ReadFaults.find(handle->second.Name); fault != dos->ReadFaults.end()) {
        // With After at 100, reads of 64 bytes return 64, then 36, and the third fails. A file
        // that ends before After just reads to its end.
        if (handle->second.Position >= fault->second.After) return Fail(r, fault->second.Error);
        end = std::min<std::size_t>(end, fault->second.After);
      }
      // A seek may have left the position past the end; clamping it keeps end - start from
      // wrapping and makes the read return 0.
      const std::size_t start = std::min<std::size_t>(handle->second.Position, end);
      const std::size_t count = std::min<std::size_t>(r.CX, end - start);
      std::copy_n(contents.begin() + static_cast<std::ptrdiff_t>(start), count,
                  static_cast<std::uint8_t*>(const_cast<void*>(r.DsDx)));
      handle->second.Position += static_cast<std::uint32_t>(count);
      r.AX = static_cast<std::uint16_t>(count);
      // Done after the copy, so this read still gets the old bytes and only later calls see the
      // new size.
      if (auto cut = dos->CutAfterRead.find(handle->second.Name); cut != dos->CutAfterRead.end()) {
        dos->Files[handle->second.Name].Contents.resize(cut->second);
      }
      return;
    }
    case 0x40: {
      const auto* data = static_cast<const std::uint8_t*>(r.DsDx);
      if (handle->second.Name.empty()) {
        // Only handle 1 is captured; writes to other device handles are dropped but still reported
        // as complete.
        if (r.BX == 1) dos->StandardOutput.append(reinterpret_cast<const char*>(data), r.CX);
        r.AX = r.CX;
        return;
      }
      EXPECT_NE(r.CX, 0) << "a write of no bytes cuts the file";
      handle->second.Written = true;
      // A full disk takes what room is left and reports the rest unwritten, without an error.
      const std::size_t count = std::min<std::size_t>(r.CX, dos->DiskRoom);
      dos->DiskRoom -= count;
      std::vector<std::uint8_t>& contents = dos->Files[handle->second.Name].Contents;
      // Overwriting inside the file keeps its size; writing past the end fills the gap with zeros.
      // Two bytes at position 10 of a 4-byte file make it 12 long.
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
      // Unsigned wrap-around serves for negative offsets: FFFFFFF6h from the end of a 200-byte
      // file gives 190.
      handle->second.Position = base + offset;
      r.DX = static_cast<std::uint16_t>(handle->second.Position >> 16);
      r.AX = static_cast<std::uint16_t>(handle->second.Position);
      return;
    }
    case 0x44: {
      // DOS's device information: for a file its drive (C is 2) and bit 6
      // while it is not written; for a device bit 7 and what the device is.
      const std::string& device = handle->second.Device;
      if (handle->second.Name.empty()) {
        // CON answers 93h, NUL 84h and the others 80h; IsDevice looks only at bit 7.
        r.DX = static_cast<std::uint16_t>(0x80 | (device == "CON" ? 0x13 : device == "NUL" ? 0x04 : 0));
      } else {
        r.DX = static_cast<std::uint16_t>(2 | (handle->second.Written ? 0 : 0x40));
      }
      return;
    }
    case 0x56: {
      const std::string from = Normal(r.DsDx), to = Normal(r.EsDi);
      if (dos->RenameError != 0) return Fail(r, dos->RenameError);
      // An existing target is refused, so CommitOutputFile has to delete the old screen before it
      // renames. This also covers renaming a file to itself.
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
      // The count includes the NUL. No length is passed, so the caller's buffer must have room for
      // the full name.
      std::copy_n(full.c_str(), full.size() + 1, static_cast<char*>(const_cast<void*>(r.EsDi)));
      return;
    }
    case 0x68:
      // Logged before the error is checked, so a failing commit appears in Calls too, unlike a
      // failing create, close, delete or rename.
      dos->Calls.push_back("commit " + handle->second.Name);
      if (dos->CommitError != 0) Fail(r, dos->CommitError);
      return;
    default:
      ADD_FAILURE() << "unexpected DOS call " << std::hex << r.AX;
      // An unknown call has no answer to give, so the test process stops instead of running on
      // with unchanged registers.
      std::abort();
  }
}

}  // namespace

void Int21(DosRegisters& registers) {
  // Dispatch sets the carry only on failure, so a carry left from an earlier call must be cleared
  // first.
  registers.Carry = false;
  Dispatch(registers);
}

// A colour screen of 80 columns with light grey on black at the cursor.
void Int10(DosRegisters& registers) {
  // AH 50h is the 80 columns and AL 3 the video mode; below, 07h is the attribute and 20h a space.
  // Other calls leave the registers as they are.
  if (registers.AX == 0x0F00) registers.AX = 0x5003;
  if (registers.AX == 0x0800) registers.AX = 0x0720;
}

std::string DosFileName(const char* name) { return Normal(name); }

// Only the pointer is kept, so the fake must outlive its use here.
void UseFakeDos(FakeDos* fake) { dos = fake; }

}  // namespace zantobel
