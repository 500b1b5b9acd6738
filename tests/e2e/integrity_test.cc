// The program's check of its own file: every built binary passes; a copy
// with one changed byte anywhere warns and stops.
#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"
#include "main/integrity.h"

namespace zantobel::testing {
namespace {

const std::string kCorruptedLine =
    ExpandScreen("{28}The ZANTOBEL program file has been corrupted. Please install it again.{LE}{NORMAL}");

TEST(Integrity, BuiltBinaryPasses) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  RunOptions options;
  options.binary = bbs.CopyOfProgram();
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.console, BannerBytes());
  EXPECT_EQ(bbs.Screen(), "ok");
}

TEST(Integrity, OneChangedByteAnywhereIsCaught) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  const Bytes original = ReadFileBytes(ZANTOBEL_BINARY);
  const std::size_t stamp = FindStampValue(original).value();
  const std::size_t positions[] = {
      original.size() / 3,
      original.size() / 2,
      original.size() - 1,
      stamp,
      stamp + 7,
      stamp - 1,
      stamp - 16,
      // Bytes of the ELF header that the loader ignores: the file still runs, and must refuse.
      9,
      15,
      40,
  };
  for (std::size_t position : positions) {
    for (unsigned flip : {0x01u, 0x80u}) {
      SCOPED_TRACE(position);
      Bytes copy = original;
      copy[position] = static_cast<std::uint8_t>(copy[position] ^ flip);
      const std::string program = bbs.dir.Path("zantobel-copy");
      WriteFileBytes(program, copy);
      chmod(program.c_str(), 0755);
      RunOptions options;
      options.binary = program;
      const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.console, kCorruptedLine);
      EXPECT_FALSE(bbs.HasScreen());
    }
  }
}

TEST(Integrity, StampingRepairsTheCheck) {
  BbsDirectory bbs;
  bbs.WriteTemplate("ok");
  Bytes copy = ReadFileBytes(ZANTOBEL_BINARY);
  copy[copy.size() - 1] ^= 0xFF;
  const std::string program = bbs.dir.Path("zantobel-copy");
  WriteFileBytes(program, copy);
  chmod(program.c_str(), 0755);
  const std::string command = std::string(ZANTOBEL_STAMP) + " " + program;
  ASSERT_EQ(std::system(command.c_str()), 0);
  RunOptions options;
  options.binary = program;
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).console, BannerBytes());
}

TEST(Integrity, ChecksumSeesEverySingleByteChange) {
  Bytes data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const std::uint64_t reference = ProgramChecksum(data);
  for (std::size_t i = 0; i < data.size(); ++i) {
    for (unsigned delta = 1; delta < 256; delta += 37) {
      data[i] = static_cast<std::uint8_t>(data[i] + delta);
      EXPECT_NE(ProgramChecksum(data), reference) << i;
      data[i] = static_cast<std::uint8_t>(data[i] - delta);
    }
  }
  data.push_back(0);  // a longer file of the same bytes and a zero
  EXPECT_NE(ProgramChecksum(data), reference);
}

}  // namespace
}  // namespace zantobel::testing
