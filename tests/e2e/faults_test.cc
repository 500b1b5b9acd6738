// Faults a BBS meets unattended: a run killed half-way, many nodes at once,
// hostile templates and huge ones.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::testing {
namespace {

TEST(Faults, RunKilledMidTemplateLeavesThePreviousScreenWhole) {
  BbsDirectory bbs;
  bbs.dir.Write("AFILES/out.ans", "the previous screen");
  // The template is a pipe the test feeds: the run reads what it is given,
  // then waits for more, and is killed while it waits.
  ASSERT_EQ(mkfifo(bbs.dir.Path("info.ans").c_str(), 0644), 0);
  const int feed = open(bbs.dir.Path("info.ans").c_str(), O_RDWR);
  ASSERT_GE(feed, 0);
  const StartedProgram started = StartProgram(bbs.dir.path, {"1", "info.ans", "out.ans"});
  // Four blocks, each taken before the next: more than the write buffer, so
  // part of the new screen has reached its file when the run is killed.
  const std::string block(1 << 16, 'x');
  for (int round = 0; round < 4; ++round) {
    ASSERT_EQ(write(feed, block.data(), block.size()), static_cast<ssize_t>(block.size()));
    int queued = -1;
    for (int wait = 0; wait < 2000 && queued != 0; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ASSERT_EQ(ioctl(feed, FIONREAD, &queued), 0);
    }
    ASSERT_EQ(queued, 0);
  }
  kill(started.pid, SIGKILL);
  const ProgramRun run = FinishProgram(started);
  close(feed);
  EXPECT_EQ(run.signal, SIGKILL);
  EXPECT_EQ(bbs.Screen(), "the previous screen");
  EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

}  // namespace
}  // namespace zantobel::testing

namespace zantobel::testing {
namespace {

TEST(Faults, ManyNodesWritingOneScreen) {
  constexpr int kNodes = 32;
  BbsDirectory bbs(kNodes + 1);
  // A screen large enough that the runs overlap, and different for every caller.
  std::string art;
  for (int line = 0; line < 100000; ++line) art += "\x1b[1;33m@N\x1b[20C|\r\n";
  bbs.WriteTemplate(art);
  bbs.dir.Write("AFILES/out.ans", "the previous screen");

  std::vector<StartedProgram> runs;
  for (int node = 1; node <= kNodes; ++node) {
    runs.push_back(StartProgram(bbs.dir.path, {std::to_string(node), "info.ans", "out.ans"}));
  }
  for (const StartedProgram& started : runs) {
    const ProgramRun run = FinishProgram(started);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.console, BannerBytes());
  }

  const std::string screen = bbs.Screen();
  const std::string first_line = screen.substr(0, screen.find('\r'));
  int node = 0;
  ASSERT_EQ(std::sscanf(first_line.c_str(), "\x1b[1;33mUser %d", &node), 1) << first_line;
  std::string expected;
  const std::string name = "User " + std::to_string(node);
  const std::string back = "\x1b[" + std::to_string(name.size() - 2) + "D";
  for (int line = 0; line < 100000; ++line) expected += "\x1b[1;33m" + name + back + "\x1b[20C|\r\n";
  EXPECT_EQ(screen, expected);
  EXPECT_EQ(bbs.dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Faults, HostileTemplates) {
  BbsDirectory bbs;
  // Every byte value but "@" and 0x1A passes unchanged, NUL and ESC included.
  std::string every_byte;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != '@' && byte != 0x1A) every_byte += static_cast<char>(byte);
  }
  bbs.WriteTemplate(every_byte + every_byte);
  ASSERT_EQ(bbs.Convert().exit_status, 0);
  EXPECT_EQ(bbs.Screen(), every_byte + every_byte);

  // "@" before every byte value: listed codes render user 1 (only a name),
  // unlisted ones write themselves.
  std::string codes;
  for (int byte = 0; byte < 256; ++byte) codes += std::string("@") + static_cast<char>(byte);
  bbs.WriteTemplate(codes);
  ASSERT_EQ(bbs.Convert().exit_status, 0);
  const std::string screen = bbs.Screen();
  EXPECT_NE(screen.find("@\x1a@\x1b@\x1c"), std::string::npos);
  EXPECT_NE(screen.find("User 1"), std::string::npos);
  EXPECT_NE(screen.find("@~@\x7f"), std::string::npos);
  EXPECT_EQ(screen.substr(screen.size() - 4), "@\xfe@\xff");

  // A 0x1A at every position ends the screen there, except as the first
  // byte: that one is handled before any end test and so is copied.
  const std::string line = "Hello, caller!\r\n";
  for (std::size_t at = 0; at <= line.size(); ++at) {
    SCOPED_TRACE(at);
    bbs.WriteTemplate(line.substr(0, at) + "\x1a" + line.substr(at));
    ASSERT_EQ(bbs.Convert().exit_status, 0);
    EXPECT_EQ(bbs.Screen(), at == 0 ? "\x1a" + line : line.substr(0, at));
  }
}

TEST(Faults, HugeTemplateKeepsMemoryFlat) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N\x1b[5C|\r\n");
  const ProgramRun small = bbs.Convert();
  ASSERT_EQ(small.exit_status, 0);

  // 200 MiB of art with a code in every line.
  std::string chunk;
  while (chunk.size() < (1 << 20)) chunk += "\x1b[0;1;34m\xdb\xdb\xb2\xb1\xb0 @N\x1b[5C|\r\n";
  chunk.resize(1 << 20);
  {
    std::FILE* file = std::fopen(bbs.dir.Path("info.ans").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(std::fwrite(chunk.data(), 1, chunk.size(), file), chunk.size());
    ASSERT_EQ(std::fclose(file), 0);
  }
  const ProgramRun huge = bbs.Convert();
  ASSERT_EQ(huge.exit_status, 0);
  struct stat info;
  ASSERT_EQ(stat(bbs.dir.Path("AFILES/out.ans").c_str(), &info), 0);
  EXPECT_GT(info.st_size, 200 << 20);
  // Holding the template would add 200 MiB; the margin allows for the kernel
  // backing a long run's buffers with huge pages (2 MiB each).
  EXPECT_LT(huge.max_resident_kib - small.max_resident_kib, 8192)
      << small.max_resident_kib << " KiB for a line, " << huge.max_resident_kib << " KiB for 200 MiB";
}

TEST(Faults, UserFileOneByteShortOfARecord) {
  BbsDirectory bbs(3);
  Bytes users = ReadFileBytes(bbs.dir.Path("DATA/USER.LST"));
  users.pop_back();
  bbs.dir.Write("DATA/USER.LST", users);
  bbs.WriteTemplate("@N");
  EXPECT_EQ(bbs.Run({"2", "info.ans", "out.ans"}).console, UsageStopBytes("Invalid user number"));
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}).exit_status, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
}

}  // namespace
}  // namespace zantobel::testing
