// Inside the DOS platform only: the two doors to the machine. Every DOS
// call (int 21h) and every video BIOS call (int 10h) of the platform goes
// through these, so that a host-built double can stand in for DOS.
#pragma once

#include <cstdint>

namespace zantobel {

struct DosRegisters {
  std::uint16_t AX = 0;
  std::uint16_t BX = 0;
  std::uint16_t CX = 0;
  std::uint16_t DX = 0;
  std::uint16_t SI = 0;
  std::uint16_t DI = 0;
  const void* DsDx = nullptr;  // when set, the pointer DS:DX passes instead of DX
  const void* DsSi = nullptr;  // when set, the pointer DS:SI passes instead of SI
  const void* EsDi = nullptr;  // when set, the pointer ES:DI passes instead of DI
  bool Carry = false;          // DOS's failure flag; AX then holds the error number
};

// int 21h with the registers in; returns them as DOS left them.
void Int21(DosRegisters& registers);

// int 10h with the registers in; returns them as the BIOS left them.
void Int10(DosRegisters& registers);

// The DOS error number of a failed call: AX, as the platform reports it.
inline int FailedWith(const DosRegisters& registers) { return registers.AX; }

}  // namespace zantobel
