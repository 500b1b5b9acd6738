// Opening the BBS's files for reading on DOS: DOS finds the names itself.
#include "platform/open_file.h"

#include "platform/dos/calls.h"
#include "platform/dos/name.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace zantobel {

int OpenOnlyToTest(std::string_view dos_name, FileHandle& fd) {
  DosName name;
  if (!ToDosName(dos_name, name)) return kDosPathNotFound;
  DosRegisters registers;
  registers.AX = 0x3D00;  // read only
  registers.DsDx = name.Text;
  Int21(registers);
  if (registers.Carry) return DosErrorNumber(FailedWith(registers));
  const FileHandle opened{registers.AX};
  // Only a file is read: a device (NUL, CON, AUX, also as "nul.txt" or
  // "SUB\NUL") opens too, and is refused like an unreadable file.
  if (IsDevice(opened)) {
    (void)CloseFile(opened);  // only opened: refusing it is the answer
    return kDosAccessDenied;
  }
  fd = opened;
  return 0;
}

int OpenForReading(std::string_view dos_name, FileHandle& fd, std::uint64_t& size) {
  FileHandle opened;
  if (int error = OpenOnlyToTest(dos_name, opened)) return error;
  if (int error = FileSize(opened, size)) {
    (void)CloseFile(opened);  // the size's error is the one to report
    return error;
  }
  fd = opened;
  return 0;
}

}  // namespace zantobel
