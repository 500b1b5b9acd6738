// Build step: stamps a binary with the checksum of its own file.
#include <cstdio>
#include <string>

#include "main/integrity.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zantobel_stamp BINARY\n");
    return 2;
  }
  const std::string error = zantobel::StampProgramFile(argv[1]);
  if (!error.empty()) {
    std::fprintf(stderr, "zantobel_stamp: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
