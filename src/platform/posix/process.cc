// POSIX: the process's end, and the signals that must not end it.
#include "platform/process.h"

#include <unistd.h>

#include <csignal>

namespace zantobel {

void IgnoreSignalsThatWouldEndTheRun() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

void ExitAtOnce(int status) { _exit(status); }

}  // namespace zantobel
