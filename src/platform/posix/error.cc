// POSIX: the DOS error number of an errno value, from one table.
#include "platform/error.h"

#include <cerrno>

namespace zantobel {
namespace {

struct ErrorMapping {
  int HostErrno;
  int DosNumber;
};

// Numbers 2-18 are DOS's own error numbers; 100 and up are the run-time
// error numbers of disk and device faults.
constexpr ErrorMapping kErrorTable[] = {
    {ENOENT, kDosFileNotFound},
    {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound},
    {ELOOP, kDosPathNotFound},
    {ESTALE, kDosPathNotFound},
    {EMFILE, kDosTooManyOpenFiles},
    {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},
    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},
    {EROFS, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},
    {EBUSY, kDosAccessDenied},
    {EEXIST, kDosAccessDenied},
    {ENOTEMPTY, kDosAccessDenied},
    {EBADF, 6},  // invalid file handle
    {ENOMEM, kDosHeapOverflow},
    {EINVAL, 12},  // invalid file access code
    {EXDEV, 17},   // not the same device
    {ENOSPC, kDosDiskWriteError},
    {EDQUOT, kDosDiskWriteError},
    {EFBIG, kDosDiskWriteError},
    {EOVERFLOW, kDosDiskReadError},
    {ENXIO, 152},  // drive not ready
    {ENODEV, 152},
    {ENOMEDIUM, 152},
    {ESPIPE, 156},  // disk seek error
    {EIO, kDosHardwareFailure},
};

}  // namespace

int DosErrorNumber(int host_errno) {
  for (const ErrorMapping& mapping : kErrorTable) {
    if (mapping.HostErrno == host_errno) return mapping.DosNumber;
  }
  return kDosHardwareFailure;
}

}  // namespace zantobel
