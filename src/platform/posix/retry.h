// POSIX, inside the platform only: a system call repeated while a signal
// interrupts it.
#pragma once

#include <cerrno>

namespace zantobel {

template <typename Call>
auto RetryWhileInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (!(result < 0 && errno == EINTR)) return result;
  }
}

}  // namespace zantobel
