// Build step: stamps ZANTOBEL.COM with the checksum of its code and
// read-only data. A .COM is one image loaded at offset 100h; its covered
// part runs from its first byte up to the stamp, which opens its writable
// data (the linker script sees to that).
#include <cstdio>
#include <optional>
#include <vector>

#include "main/integrity.h"
#include "stamping.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zantobel_stamp_dos PROGRAM.COM\n");
    return 2;
  }
  constexpr std::uint64_t kLoadAddress = 0x100;
  std::vector<std::uint8_t> file;
  if (!zantobel::ReadProgramFile(argv[1], file)) {
    std::fprintf(stderr, "zantobel_stamp_dos: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::optional<std::size_t> value_offset = zantobel::FindSingleStamp(file);
  if (!value_offset) {
    std::fprintf(stderr, "zantobel_stamp_dos: no single integrity stamp in %s\n", argv[1]);
    return 1;
  }
  zantobel::ProgramSegments segments;
  segments.Segment[0] = {kLoadAddress, 0, std::span(file).first(*value_offset - zantobel::kStampMarkerSize)};
  segments.Count = 1;
  if (zantobel::WriteStamp(argv[1], *value_offset, segments) != zantobel::StampResult::kStamped) {
    std::fprintf(stderr, "zantobel_stamp_dos: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
