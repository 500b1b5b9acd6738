// The process itself: how it ends, and the signals that must not end it.
#pragma once

namespace zantobel {

// A file-size limit (SIGXFSZ) or a console that went away (SIGPIPE) would
// kill the run; ignored, they make the write fail, which the run reports.
// On DOS, Ctrl-C and Ctrl-Break are ignored, and a critical error (a drive
// not ready, say) fails the call that met it instead of asking the caller.
void IgnoreSignalsThatWouldEndTheRun();

// Ends the process at once with status, without unwinding or flushing anything.
[[noreturn]] void ExitAtOnce(int status);

}  // namespace zantobel
