// DOS error numbers, the form in which the program reports a failed file
// operation, and the one table that maps this host's errors onto them.
#pragma once

namespace zantobel {

inline constexpr int kDosFileNotFound = 2;
inline constexpr int kDosPathNotFound = 3;
inline constexpr int kDosAccessDenied = 5;
inline constexpr int kDosDiskReadError = 100;   // a read returned fewer bytes than asked
inline constexpr int kDosDiskWriteError = 101;  // a write stored fewer bytes than asked
inline constexpr int kDosHeapOverflow = 203;    // the run-time error for memory that ran out

// A fatal I/O error: the DOS error number and the step that failed.
// A number of 0 means that nothing failed.
struct IoError {
  int number = 0;
  const char* location = "";
};

// The DOS error number for a host errno value set by an open, size query,
// seek, rename or close. Reads and writes report kDosDiskReadError and
// kDosDiskWriteError whatever the host said.
int DosErrorNumber(int host_errno);

}  // namespace zantobel
