// The screen's temporary files on every kind of file system: without
// locks, without /proc, without unnamed files; what a run removes of what
// dead runs left, and what it leaves alone.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

// Where a run was killed as it renamed its finished file over the screen:
// its temporary is left, whole. Returns its name in AFILES.
std::string LeaveADeadRunsTemporary(const BbsDirectory& bbs) {
  RunOptions killed;
  killed.UnderStrace = StraceInjecting(kRenameCalls, "signal=SIGKILL");
  EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, killed).Signal, SIGKILL);
  const std::vector<std::string> left = Leftovers(bbs);
  EXPECT_EQ(left.size(), 1u);
  return left.empty() ? "" : left[0];
}

TEST(Temporaries, FileSystemsWithoutLocksRunUnlocked) {
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    for (bool without_unnamed_files : kBothKindsOfFileSystem) {
      SCOPED_TRACE(std::string(error) + ", " + FileSystemName(without_unnamed_files));
      BbsDirectory bbs;
      bbs.WriteTemplate("@N");
      bbs.Dir.Write("AFILES/out.ans", "the previous screen");
      const RunOptions unlocked = Injecting("flock", error, without_unnamed_files);
      ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, unlocked);
      EXPECT_EQ(run.ExitStatus, 0);
      EXPECT_EQ(run.Console, BannerBytes());
      EXPECT_EQ(bbs.Screen(), "User 1");
      EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);

      // Without locks a dead run's temporary cannot be told from a live one's: it stays.
      const std::string left = LeaveADeadRunsTemporary(bbs);
      run = bbs.Run({"2", "info.ans", "out.ans"}, unlocked);
      EXPECT_EQ(run.ExitStatus, 0);
      EXPECT_EQ(bbs.Screen(), "User 2");
      EXPECT_EQ(Leftovers(bbs), std::vector<std::string>{left});
    }
  }
}

TEST(Temporaries, UnnamedFilesThatCannotBeNamedAreNotUsed) {
  // No /proc, and a kernel that lets no unprivileged process link a
  // descriptor: every link of the unnamed file fails.
  for (bool unprivileged : {false, true}) {
    SCOPED_TRACE(unprivileged ? "unprivileged" : "as root");
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
    chmod(bbs.Dir.Path("AFILES/out.ans").c_str(), 0666);
    RunOptions options = unprivileged ? bbs.Unprivileged() : RunOptions{};
    const RunOptions no_links = Injecting("linkat,link", "ENOENT", false);
    options.UnderStrace = no_links.UnderStrace;
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Console, BannerBytes());
    EXPECT_EQ(bbs.Screen(), "User 1");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

TEST(Temporaries, OnlyADeadRunsTemporaryIsRemoved) {
  enum class Change { kNone, kOtherOwner, kSecondLink, kHeldByALiveRun, kIsTheTemplate, kSysOpsFile };
  const struct {
    const char* Name;
    Change What;
    bool Removed;
  } cases[] = {
      {"a dead run's", Change::kNone, true},
      {"another user's", Change::kOtherOwner, false},
      {"one with a second name", Change::kSecondLink, false},
      {"one a live run holds", Change::kHeldByALiveRun, false},
      {"the template being read", Change::kIsTheTemplate, false},
      {"a file of the SysOp's named like one", Change::kSysOpsFile, false},
  };
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + FileSystemName(without_unnamed_files));
      BbsDirectory bbs;
      bbs.WriteTemplate("@N");
      std::string left = LeaveADeadRunsTemporary(bbs);
      const std::string path = bbs.Dir.Path("AFILES/" + left);
      std::string template_name = "info.ans";
      int holder = -1;
      switch (c.What) {
        case Change::kNone:
          break;
        case Change::kOtherOwner:
          ASSERT_EQ(chown(path.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
          break;
        case Change::kSecondLink:
          ASSERT_EQ(link(path.c_str(), bbs.Dir.Path("DATA/kept").c_str()), 0);
          break;
        case Change::kHeldByALiveRun:
          holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
          ASSERT_EQ(flock(holder, LOCK_EX), 0);
          break;
        case Change::kIsTheTemplate:
          template_name = "AFILES\\" + left;
          break;
        case Change::kSysOpsFile:
          ASSERT_EQ(std::remove(path.c_str()), 0);
          left = ".zantobel-0123456789abcdef.tmp";
          bbs.Dir.Write("AFILES/" + left, "User 1");
          break;
      }
      RunOptions options;
      options.WithoutUnnamedFiles = without_unnamed_files;
      const ProgramRun run = bbs.Run({"2", template_name, "out.ans"}, options);
      if (holder >= 0) close(holder);
      EXPECT_EQ(run.ExitStatus, 0);
      EXPECT_EQ(bbs.Screen(), c.What == Change::kIsTheTemplate ? "User 1" : "User 2");
      EXPECT_EQ(bbs.Dir.Exists("AFILES/" + left), !c.Removed);
      if (!c.Removed) {
        EXPECT_EQ(bbs.Dir.Read("AFILES/" + left), "User 1");
      }
      EXPECT_EQ(Leftovers(bbs).size(), c.Removed ? 0u : 1u);
    }
  }
}

// A temporary is the run's own, of its user and mode, until just before
// the rename: one that a killed run left (here, at the sync) is removed by
// the next run of that user, also where the screen is another user's or one
// its owner may not read.
TEST(Temporaries, ADeadRunsTemporaryIsTheRunsOwnWhateverTheScreen) {
  const struct {
    const char* Name;
    unsigned ScreenOwner;
    mode_t ScreenMode;
    bool Unprivileged;  // else run as root
  } cases[] = {
      {"a root run replacing another user's screen", kUnprivilegedId, 0644, false},
      {"a screen its owner may only write", kUnprivilegedId, 0200, true},
  };
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + FileSystemName(without_unnamed_files));
      BbsDirectory bbs;
      bbs.WriteTemplate("@N");
      bbs.Dir.Write("AFILES/out.ans", "the previous screen");
      const std::string screen = bbs.Dir.Path("AFILES/out.ans");
      chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
      ASSERT_EQ(chown(screen.c_str(), c.ScreenOwner, c.ScreenOwner), 0);
      ASSERT_EQ(chmod(screen.c_str(), c.ScreenMode), 0);
      RunOptions options = c.Unprivileged ? bbs.Unprivileged() : RunOptions{};
      options.WithoutUnnamedFiles = without_unnamed_files;
      options.Umask = 022;
      RunOptions killed = options;
      killed.UnderStrace = StraceInjecting("fdatasync", "signal=SIGKILL");
      EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, killed).Signal, SIGKILL);
      // Only a named temporary outlives its run.
      EXPECT_EQ(Leftovers(bbs).size(), without_unnamed_files ? 1u : 0u);

      const ProgramRun run = bbs.Run({"2", "info.ans", "out.ans"}, options);
      EXPECT_EQ(run.ExitStatus, 0);
      EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
      struct stat info {};
      ASSERT_EQ(lstat(screen.c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, c.ScreenOwner);
      EXPECT_EQ(info.st_mode & 07777, c.ScreenMode);
      chmod(screen.c_str(), 0644);
      EXPECT_EQ(bbs.Screen(), "User 2");
    }
  }
}

TEST(Temporaries, ScreenModeThatCannotBeSetEndsTheRun) {
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, Injecting("fchmod", "EIO", without_unnamed_files));
    EXPECT_EQ(run.ExitStatus, 162);
    EXPECT_EQ(run.Console, FatalBytes("Runtime error 162 at ConvertTemplate.\r\n"));
    EXPECT_EQ(bbs.Screen(), "the previous screen");
    EXPECT_EQ(bbs.Dir.List("AFILES"), kOnlyTheScreen);
  }
}

TEST(Temporaries, ARunDoesNotListTheAfilesDirectory) {
  // What dead runs left is found by the screen's own temporary names, so
  // a run costs the same however many screens the afiles directory holds.
  for (bool without_unnamed_files : kBothKindsOfFileSystem) {
    SCOPED_TRACE(FileSystemName(without_unnamed_files));
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    for (int n = 0; n < 20; ++n) bbs.Dir.Write("AFILES/screen" + std::to_string(n) + ".ans", "x");
    bbs.Dir.Write("AFILES/out.ans", "the previous screen");
    const std::string log = bbs.Dir.Path("strace.log");
    RunOptions traced;
    traced.UnderStrace = StraceLogging(log, "getdents,getdents64", "AFILES");
    traced.WithoutUnnamedFiles = without_unnamed_files;
    ASSERT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, traced).ExitStatus, 0);
    EXPECT_EQ(bbs.Screen(), "User 1");
    const std::string calls = bbs.Dir.Read("strace.log");
    EXPECT_EQ(calls.find("getdents"), std::string::npos) << calls;
  }
}

}  // namespace
}  // namespace zantobel::test
