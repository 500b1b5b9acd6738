// DOS error numbers on DOS: DOS's own, but for the critical errors.
#include "platform/error.h"

namespace zantobel {
namespace {

// The critical errors 19-31 (write-protected disk ... general failure), which
// the program's critical-error handler turns into failed calls, are the
// run-time error numbers of disk and device faults, 150-162; a call that
// the handler failed (83) is a hardware failure.
constexpr int kFirstCriticalError = 19;
constexpr int kLastCriticalError = 31;
constexpr int kCriticalErrorOffset = 131;
constexpr int kFailedOnCriticalError = 83;

}  // namespace

int DosErrorNumber(int host_error) {
  if (host_error >= kFirstCriticalError && host_error <= kLastCriticalError) return host_error + kCriticalErrorOffset;
  if (host_error == kFailedOnCriticalError) return kDosHardwareFailure;
  return host_error;
}

}  // namespace zantobel
