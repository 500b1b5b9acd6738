// The least a screen update can cost: read the template in large blocks,
// write a temporary file beside the target, sync it to the disk (so that a
// power cut leaves the old target or the new one) and rename it over the target.
//   atomic_copy TEMPLATE TARGET
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string target = argv[2];
  const std::string temp = target + ".tmp";
  const int in = open(argv[1], O_RDONLY);
  const int out = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (in < 0 || out < 0) return 1;
  std::vector<char> block(128 * 1024);
  ssize_t got;
  while ((got = read(in, block.data(), block.size())) > 0) {
    if (write(out, block.data(), static_cast<std::size_t>(got)) != got) return 1;
  }
  if (got < 0 || fdatasync(out) != 0 || close(out) != 0 || rename(temp.c_str(), target.c_str()) != 0) return 1;
  close(in);
  return 0;
}
