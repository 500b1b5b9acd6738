// POSIX: the process readied for the run (the signals that must not end
// it, the C library's heap), and its end.
#include "platform/process.h"

#include <malloc.h>
#include <unistd.h>

#include <csignal>

namespace zantobel {

void PrepareProcess() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // The library maps each block of 128 KiB or more from the system on its
  // own and unmaps it when it is freed, and gives back the top of its heap
  // beyond 128 KiB: the run's two file buffers are such blocks. Under
  // limits they do not reach, they come from the heap and stay there until
  // the run ends.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

void ExitAtOnce(int status) { _exit(status); }

}  // namespace zantobel
