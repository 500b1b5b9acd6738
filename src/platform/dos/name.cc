// DOS: names as DOS takes them, and what a handle is.
#include "platform/dos/name.h"

#include "platform/dos/calls.h"

namespace zantobel {

bool ToDosName(std::string_view name, DosName& dos_name) {
  if (name.size() >= sizeof dos_name.Text) return false;
  for (std::size_t i = 0; i < name.size(); ++i) dos_name.Text[i] = name[i];
  dos_name.Text[name.size()] = '\0';
  return true;
}

bool IsDevice(FileHandle fd) {
  constexpr std::uint16_t kIsDevice = 0x80;
  DosRegisters registers;
  registers.AX = 0x4400;
  registers.BX = static_cast<std::uint16_t>(fd.Number);
  Int21(registers);
  // A handle whose kind DOS cannot tell is not taken for a file.
  return registers.Carry || (registers.DX & kIsDevice) != 0;
}

}  // namespace zantobel
