// DOS error numbers: how every layer of the program reports a failure.
//
// The convention: an operation that can fail returns the DOS error number
// of what failed, 0 when nothing did, and gives its results through its
// reference parameters. An outcome that is not a failure (a status file
// that is not there, a user number past the end of the user file) is a
// result, not an error number. Only the run sequence in main/ names the
// step that failed and words the report.
#pragma once

namespace zantobel {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosTooManyOpenFiles = 4;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosDiskReadError = 100;    // a read returned fewer bytes than asked
inline constexpr int kDosDiskWriteError = 101;   // a write stored fewer bytes than asked
inline constexpr int kDosHardwareFailure = 162;  // what a fault that has no nearer number is
inline constexpr int kDosHeapOverflow = 203;     // the run-time error for memory that ran out

// True for the numbers that say the run itself ran out of file handles or
// memory, which says nothing about the file it was after.
[[nodiscard]] constexpr bool RanOutOfResources(int dos_error) {
  return dos_error == kDosTooManyOpenFiles || dos_error == kDosHeapOverflow;
}

// The DOS error number for the error an open, size query, seek, rename or
// close met: an errno value on POSIX, DOS's own number on DOS. Reads and
// writes report kDosDiskReadError and kDosDiskWriteError whatever the
// system said.
[[nodiscard]] int DosErrorNumber(int host_errno);

}  // namespace zantobel
