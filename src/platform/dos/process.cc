// The process on DOS: the keys and faults that must not end it, and its end.
#include "platform/process.h"

#include "platform/dos/calls.h"

// In the start-up code: an int 23h handler that ignores Ctrl-C and
// Ctrl-Break, and an int 24h handler that fails the call that met a
// critical error instead of asking "Abort, Retry, Fail?".
extern "C" void ZantobelIgnoreBreak();
extern "C" void ZantobelFailCriticalError();

namespace zantobel {
namespace {

void SetInterruptVector(std::uint8_t number, void (*handler)()) {
  DosRegisters registers;
  registers.AX = static_cast<std::uint16_t>(0x2500 | number);
  registers.DsDx = reinterpret_cast<const void*>(handler);
  Int21(registers);
}

}  // namespace

// DOS puts both vectors back from the program's PSP when it ends.
void PrepareProcess() {
  SetInterruptVector(0x23, ZantobelIgnoreBreak);
  SetInterruptVector(0x24, ZantobelFailCriticalError);
}

void ExitAtOnce(int status) {
  DosRegisters registers;
  registers.AX = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
  Int21(registers);
  __builtin_unreachable();
}

}  // namespace zantobel
