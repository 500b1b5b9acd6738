// Build step: stamps a binary with the checksum of its code and read-only data.
#include <cstdio>

#include "stamping.h"

// Exit status is 0 once the stamp is written, 2 for a wrong argument count and 1 when stamping
// fails, so a caller can tell misuse from a failed run.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zantobel_stamp BINARY\n");
    return 2;
  }
  // Each case that does not return must set this, since the last fprintf passes it to %s.
  const char* problem = nullptr;
  switch (zantobel::StampProgramFile(argv[1])) {
    case zantobel::StampResult::kStamped:
      return 0;
    case zantobel::StampResult::kUnreadable:
      problem = "cannot read";
      break;
    case zantobel::StampResult::kNotAnElfFile:
      problem = "not a 64-bit little-endian ELF file with read-only segments:";
      break;
    case zantobel::StampResult::kNoSingleStamp:
      problem = "no single integrity stamp in";
      break;
    case zantobel::StampResult::kUnwritable:
      problem = "cannot write";
      break;
  }
  std::fprintf(stderr, "zantobel_stamp: %s %s\n", problem, argv[1]);
  return 1;
}
