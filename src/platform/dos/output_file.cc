// The produced screen on DOS, replaced as safely as DOS allows.
//
// DOS has no atomic replace: a rename onto an existing name fails, and a
// screen rewritten in place is torn by a crash. So the new screen is
// written whole under a temporary name in the same directory, the screen's
// base name with the extension "$$$", committed to the disk and closed;
// only then is the old screen deleted and the temporary renamed. A crash
// leaves the old screen whole, or the new one whole under the temporary
// name; the next run simply takes that over (it is created anew).
#include "platform/output_file.h"

#include "platform/dos/calls.h"
#include "platform/dos/name.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace zantobel {
namespace {

constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::size_t kBaseNameLength = 8;
constexpr char kTempExtension[] = ".$$$";

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// DOS's own call on a name: 41h delete, 43h attributes and the like.
DosRegisters CallOnName(std::uint16_t ax, const DosName& name) {
  DosRegisters registers;
  registers.AX = ax;
  registers.DsDx = name.Text;
  Int21(registers);
  return registers;
}

int DeleteFile(const std::string& path) {
  DosName name;
  if (!ToDosName(path, name)) return kDosPathNotFound;
  const DosRegisters registers = CallOnName(0x4100, name);
  return registers.Carry ? DosErrorNumber(FailedWith(registers)) : 0;
}

// DOS's full name of path (int 21h 60h): the drive, the directories from
// the root, upper case, each part cut to 8.3 as DOS cuts it. Two names DOS
// finds one file by have one full name.
int FullName(std::string_view path, DosName& full) {
  DosName name;
  if (!ToDosName(path, name)) return kDosPathNotFound;
  DosRegisters registers;
  registers.AX = 0x6000;
  registers.DsSi = name.Text;
  registers.EsDi = full.Text;
  Int21(registers);
  return registers.Carry ? DosErrorNumber(FailedWith(registers)) : 0;
}

bool SameFullName(const DosName& a, const DosName& b) {
  for (std::size_t i = 0; a.Text[i] == b.Text[i]; ++i) {
    if (a.Text[i] == '\0') return true;
  }
  return false;
}

// The temporary for final: in its directory, its base name (up to the
// first "." and at most eight characters, as DOS keeps it) with ".$$$".
std::string TempPathFor(const std::string& directory, std::string_view file_name) {
  const std::string_view base = file_name.substr(0, std::min(file_name.find('.'), kBaseNameLength));
  return directory + std::string(base) + kTempExtension;
}

}  // namespace

// DOS cannot tell whether two handles are one file, so the template is
// known by its name here. It is closed before the old screen is deleted,
// so a screen made from itself is replaced whole.
int CreateOutputFile(std::string_view dos_path, FileHandle /*source_fd*/, std::string_view source_name,
                     OutputFile& output) {
  output.Fd = kNoFile;
  output.TempPath.clear();
  output.InPlace = false;
  if (dos_path.empty()) return kDosFileNotFound;
  std::size_t name_start = dos_path.size();
  while (name_start > 0 && !IsSeparator(dos_path[name_start - 1])) --name_start;
  output.Directory = std::string(dos_path.substr(0, name_start));
  output.FinalPath = std::string(dos_path);
  const std::string_view file_name = dos_path.substr(name_start);

  DosName final_name;
  if (!ToDosName(dos_path, final_name)) return kDosPathNotFound;
  if (file_name.empty()) {
    // A directory's name: there, it is refused; not there, its path is not found.
    if (name_start > 1 && dos_path[name_start - 1] != ':') final_name.Text[name_start - 1] = '\0';
    const DosRegisters directory = CallOnName(0x4300, final_name);
    return directory.Carry ? kDosPathNotFound : kDosAccessDenied;
  }
  // A screen that is there must be one we may replace: a read-only screen stays.
  const DosRegisters attributes = CallOnName(0x4300, final_name);
  if (attributes.Carry && FailedWith(attributes) != kDosFileNotFound) return DosErrorNumber(FailedWith(attributes));
  if (!attributes.Carry && (attributes.CX & (kReadOnly | kDirectory)) != 0) return kDosAccessDenied;

  const std::string temp_path = TempPathFor(output.Directory, file_name);
  // Creating the temporary truncates whatever file DOS finds by its name:
  // never the template, which is refused; a screen of that name is written
  // in place.
  DosName temp_full, other_full;
  if (int error = FullName(temp_path, temp_full)) return error;
  if (int error = FullName(source_name, other_full)) return error;
  if (SameFullName(temp_full, other_full)) return kDosAccessDenied;
  if (int error = FullName(dos_path, other_full)) return error;
  output.InPlace = SameFullName(temp_full, other_full);
  DosName temp_name;
  if (!ToDosName(temp_path, temp_name)) return kDosPathNotFound;
  DosRegisters create;
  create.AX = 0x3C00;
  create.CX = 0;  // an ordinary file
  create.DsDx = temp_name.Text;
  Int21(create);
  if (create.Carry) return DosErrorNumber(FailedWith(create));
  output.Fd = FileHandle{create.AX};
  if (!output.InPlace) output.TempPath = temp_path;
  // A device name (CON.ANS is the console) takes no screen.
  if (IsDevice(output.Fd)) {
    (void)CloseFile(output.Fd);  // nothing was written to it
    output.Fd = kNoFile;
    output.TempPath.clear();
    return kDosAccessDenied;
  }
  return 0;
}

int CommitOutputFile(OutputFile& output) {
  constexpr int kInvalidFunction = 1;
  // Commit pushes DOS's buffers (and a disk cache's) to the disk before the
  // old screen goes; a DOS older than 3.3 has no commit and writes at close.
  DosRegisters commit;
  commit.AX = 0x6800;
  commit.BX = static_cast<std::uint16_t>(output.Fd.Number);
  Int21(commit);
  if (commit.Carry && FailedWith(commit) != kInvalidFunction) {
    DiscardOutputFile(output);
    return kDosDiskWriteError;
  }
  const FileHandle fd = output.Fd;
  output.Fd = kNoFile;
  if (CloseFile(fd) != 0) {
    DiscardOutputFile(output);
    return kDosDiskWriteError;
  }
  if (output.InPlace) return 0;
  // The new screen is whole under its temporary name from here on.
  if (int error = DeleteFile(output.FinalPath); error != 0 && error != kDosFileNotFound) {
    DiscardOutputFile(output);
    return error;
  }
  DosName temp_name, final_name;
  if (!ToDosName(output.TempPath, temp_name) || !ToDosName(output.FinalPath, final_name)) return kDosPathNotFound;
  DosRegisters rename;
  rename.AX = 0x5600;
  rename.DsDx = temp_name.Text;
  rename.EsDi = final_name.Text;
  Int21(rename);
  // Past the delete the temporary holds the only screen: it stays for the next run.
  if (rename.Carry) return DosErrorNumber(FailedWith(rename));
  output.TempPath.clear();
  return 0;
}

void DiscardOutputFile(OutputFile& output) {
  if (IsOpen(output.Fd)) (void)CloseFile(output.Fd);  // the file is thrown away
  output.Fd = kNoFile;
  if (!output.TempPath.empty()) DeleteFile(output.TempPath);
  output.TempPath.clear();
}

}  // namespace zantobel
