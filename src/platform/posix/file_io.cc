// POSIX: reading and writing open files, through their descriptors.
#include "platform/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/posix/retry.h"

namespace zantobel {

int WriteAll(FileHandle file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = RetryWhileInterrupted([&] { return write(file.Number, bytes.data(), bytes.size()); });
    // A write of 0 bytes fails too, or the loop would never end; bytes already written stay in the
    // file.
    if (written <= 0) return kDosDiskWriteError;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return 0;
}

// Hands back what read gives: possibly fewer than size bytes, 0 at the end of the file, negative
// on an error.
long ReadSome(FileHandle file, std::uint8_t* data, std::size_t size) {
  return RetryWhileInterrupted([&] { return read(file.Number, data, size); });
}

int ReadExactlyAt(FileHandle file, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  for (std::size_t done = 0; done < size;) {
    // pread leaves the file position that ReadSome uses alone. With size 100 and offset 10, a
    // first read of 60 leaves 40 to fetch at offset 70.
    const ssize_t got = RetryWhileInterrupted(
        [&] { return pread(file.Number, data + done, size - done, static_cast<off_t>(offset + done)); });
    // The file ending before size bytes is an error too.
    if (got <= 0) return kDosDiskReadError;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int FileSize(FileHandle file, std::uint64_t& size) {
  struct stat info;
  if (fstat(file.Number, &info) != 0) return DosErrorNumber(errno);
  size = static_cast<std::uint64_t>(info.st_size);
  return 0;
}

int CloseFile(FileHandle file) {
  // A close interrupted by a signal has still released the descriptor on Linux.
  if (close(file.Number) != 0 && errno != EINTR) return DosErrorNumber(errno);
  // EINTR ends here without a retry, which could close a reused descriptor number.
  return 0;
}

}  // namespace zantobel
