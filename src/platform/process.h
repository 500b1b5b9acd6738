// The process itself: how it is readied for the run, and how it ends.
#pragma once

namespace zantobel {

// Readies the process for the run. A file-size limit (SIGXFSZ) or a
// console that went away (SIGPIPE) would kill the run; ignored, they make
// the write fail, which the run reports. On DOS, Ctrl-C and Ctrl-Break are
// ignored, and a critical error (a drive not ready, say) fails the call
// that met it instead of asking the caller. On POSIX, the C library keeps
// the run's file buffers in its heap: mapping each from the system, and
// giving it back, cost a run of a small screen about 1% of its time.
void PrepareProcess();

// Ends the process at once with status, without unwinding or flushing anything.
[[noreturn]] void ExitAtOnce(int status);

}  // namespace zantobel
