// The DOS platform's doors to the machine, for the real-mode program: the
// interrupt instructions themselves. The program runs as a .COM, so CS, DS,
// ES and SS are one segment and a pointer is its 16-bit offset.
#include "platform/dos/calls.h"

#include <cstdint>

namespace zantobel {
namespace {

std::uint16_t Offset(const void* pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

}  // namespace

void Int21(DosRegisters& registers) {
  std::uint16_t ax = registers.AX, bx = registers.BX, cx = registers.CX;
  std::uint16_t dx = registers.DsDx != nullptr ? Offset(registers.DsDx) : registers.DX;
  std::uint16_t si = registers.DsSi != nullptr ? Offset(registers.DsSi) : registers.SI;
  std::uint16_t di = registers.EsDi != nullptr ? Offset(registers.EsDi) : registers.DI;
  std::uint8_t carry;
  // Every register that a call may change is an output.
  asm volatile("int $0x21\n\tsetc %[carry]"
               : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [carry] "=qm"(carry)
               :
               : "memory", "cc");
  registers.AX = ax;
  registers.BX = bx;
  registers.CX = cx;
  registers.DX = dx;
  registers.SI = si;
  registers.DI = di;
  registers.Carry = carry != 0;
}

void Int10(DosRegisters& registers) {
  std::uint16_t ax = registers.AX, bx = registers.BX, cx = registers.CX, dx = registers.DX;
  std::uint16_t si = registers.SI, di = registers.DI;
  // Some BIOS calls change ES (font information) or BP (scrolling on old
  // BIOSes); the compiler takes ES to equal DS, so both are kept.
  asm volatile(
      "pushw %%es\n\t"
      "pushl %%ebp\n\t"
      "int $0x10\n\t"
      "popl %%ebp\n\t"
      "popw %%es"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di)
      :
      : "memory", "cc");
  registers.AX = ax;
  registers.BX = bx;
  registers.CX = cx;
  registers.DX = dx;
  registers.SI = si;
  registers.DI = di;
}

}  // namespace zantobel
