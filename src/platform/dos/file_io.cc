// Reading and writing through DOS handles (int 21h).
#include "platform/file_io.h"

#include <algorithm>

#include "platform/dos/calls.h"
#include "platform/error.h"

namespace zantobel {
namespace {

// One transfer moves at most this many bytes (CX is 16 bits).
constexpr std::size_t kLargestTransfer = 0x8000;

int Seek(FileHandle fd, std::uint8_t origin, std::uint32_t offset, std::uint32_t& position) {
  DosRegisters registers;
  registers.AX = static_cast<std::uint16_t>(0x4200 | origin);
  registers.BX = static_cast<std::uint16_t>(fd.Number);
  registers.CX = static_cast<std::uint16_t>(offset >> 16);
  registers.DX = static_cast<std::uint16_t>(offset);
  Int21(registers);
  if (registers.Carry) return DosErrorNumber(FailedWith(registers));
  position = static_cast<std::uint32_t>(registers.DX) << 16 | registers.AX;
  return 0;
}

}  // namespace

int WriteAll(FileHandle fd, std::span<const std::uint8_t> bytes) {
  // A write of no bytes would cut the file at the position: none is made.
  while (!bytes.empty()) {
    const std::size_t size = std::min(bytes.size(), kLargestTransfer);
    DosRegisters registers;
    registers.AX = 0x4000;
    registers.BX = static_cast<std::uint16_t>(fd.Number);
    registers.CX = static_cast<std::uint16_t>(size);
    registers.DsDx = bytes.data();
    Int21(registers);
    // DOS reports a full disk as a write of fewer bytes.
    if (registers.Carry || registers.AX == 0) return kDosDiskWriteError;
    bytes = bytes.subspan(std::min<std::size_t>(registers.AX, size));
  }
  return 0;
}

long ReadSome(FileHandle fd, std::uint8_t* data, std::size_t size) {
  DosRegisters registers;
  registers.AX = 0x3F00;
  registers.BX = static_cast<std::uint16_t>(fd.Number);
  registers.CX = static_cast<std::uint16_t>(std::min(size, kLargestTransfer));
  registers.DsDx = data;
  Int21(registers);
  if (registers.Carry) return -1;
  return registers.AX;
}

int ReadExactlyAt(FileHandle fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  std::uint32_t position = 0;
  if (offset > 0xFFFFFFFF || Seek(fd, 0, static_cast<std::uint32_t>(offset), position) != 0) return kDosDiskReadError;
  for (std::size_t done = 0; done < size;) {
    const long got = ReadSome(fd, data + done, size - done);
    if (got <= 0) return kDosDiskReadError;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int FileSize(FileHandle fd, std::uint64_t& size) {
  // The end's position is the size; the position is put back where it was.
  std::uint32_t position = 0, end = 0, back = 0;
  if (int error = Seek(fd, 1, 0, position)) return error;
  if (int error = Seek(fd, 2, 0, end)) return error;
  if (int error = Seek(fd, 0, position, back)) return error;
  size = end;
  return 0;
}

int CloseFile(FileHandle fd) {
  DosRegisters registers;
  registers.AX = 0x3E00;
  registers.BX = static_cast<std::uint16_t>(fd.Number);
  Int21(registers);
  return registers.Carry ? DosErrorNumber(FailedWith(registers)) : 0;
}

}  // namespace zantobel
