// The BBS's files on this host: lookup in any case, read-only access,
// atomic replacement of the screen, and the fatal I/O error reports.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include <gtest/gtest.h>

#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

// Uses lstat, so a symbolic link is described as itself and not as what it points to; the S_ISREG
// check on a replaced screen depends on that. If the call fails, the test is marked failed but
// goes on with a zeroed struct, whose mode, owner and group all read as 0.
struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The mask drops the file type and keeps the set-ID and sticky bits along with the permissions, so
// a regular file's 0100640 becomes 0640 and a set-user-ID 0104755 becomes 04755.
mode_t ModeOf(const std::string& path) { return StatOf(path).st_mode & 07777; }

// The whole console output of such a run. It goes with exit status 0, so tests that expect it
// compare the text and don't rely on the status.
const std::string kNoStatusFile =
    BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}");

// The paths in the status file use backslashes and other capitals than the directories on disk, so
// each component has to be matched by itself: "Bbs\Data\" has to reach bbs/data, and "BBS\AFILES\"
// bbs/afiles.
TEST(Files, NamesAreFoundInAnyCase) {
  TempDir dir;
  dir.Write("STATUS.DAT", StatusFileBytes("Bbs\\Data\\", "BBS\\AFILES\\"));
  dir.MakeDirectory("bbs");
  dir.MakeDirectory("bbs/data");
  dir.MakeDirectory("bbs/afiles");
  // Two records, so that a run for user 1 which took the first record would not give the expected
  // "User 1".
  dir.Write("bbs/data/USER.LST", UserFileBytes({NumberedUser(0), NumberedUser(1)}));
  dir.Write("bbs/info.ans", "@N");
  dir.Write("bbs/afiles/Screen.Ans", "old");

  const ProgramRun run = RunProgram(dir.Root, {"1", "BBS\\INFO.ANS", "SCREEN.ANS"});
  EXPECT_EQ(run.ExitStatus, 0) << run.Console;
  // The existing screen, matched in another case, is the one replaced and keeps its name.
  EXPECT_EQ(dir.List("bbs/afiles"), std::vector<std::string>{"Screen.Ans"});
  EXPECT_EQ(dir.Read("bbs/afiles/Screen.Ans"), "User 1");

  // A new screen gets the name as given.
  EXPECT_EQ(RunProgram(dir.Root, {"1", "bbs/info.ans", "New.ANS"}).ExitStatus, 0);
  // The screen in the other spelling is still there, so this also shows that New.ANS was created
  // as a file of its own.
  EXPECT_EQ(dir.Read("bbs/afiles/New.ANS"), "User 1");
}

// As DOS takes a name: a colon anywhere but after a drive letter at the
// start is no path (003), and a name's trailing dots are no part of it.
// Names are not cut to 8.3, though: the host's own may be longer.
TEST(Files, NamesAsDosTakesThem) {
  const std::string kNoPath = FatalBytes("Runtime error 003 at ConvertTemplate.\r\n");
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    const char* AfilesPath;  // in status.dat
    // Status 0 does not mean that a screen was made: the template with a colon also ends with 0.
    // Console and Afiles tell the two outcomes apart.
    int Status;
    std::string Console;
    std::vector<std::string> Afiles;  // what AFILES holds after the run
  } cases[] = {
      {"a drive inside the screen's path", {"1", "info.ans", "C:OUT.ANS"}, "AFILES\\", 3, kNoPath, {}},
      {"a colon inside the screen's name", {"1", "info.ans", "OUT:ANS"}, "AFILES\\", 3, kNoPath, {}},
      {"a colon at the start", {"1", "info.ans", ":OUT.ANS"}, "AFILES\\", 3, kNoPath, {}},
      {"a colon in the template's name",
       {"1", "in:fo.ans", "out.ans"},
       "AFILES\\",
       0,
       UsageStopBytes("Invalid input file."),
       {}},
      {"a colon in the afiles path", {"1", "info.ans", "out.ans"}, "AF:ILES\\", 3, kNoPath, {}},
      {"a trailing dot", {"1", "info.ans", "TRAIL."}, "AFILES\\", 0, BannerBytes(), {"TRAIL"}},
      {"trailing dots after an extension", {"1", "info.ans", "OUT.ANS.."}, "AFILES\\", 0, BannerBytes(), {"OUT.ANS"}},
      {"a long name",
       {"1", "info.ans", "screen.of.the.day.ans"},
       "AFILES\\",
       0,
       BannerBytes(),
       {"screen.of.the.day.ans"}},
      {"a trailing dot on the template and a directory",
       {"1", "info.ans.", "out.ans"},
       "AFILES.\\",
       0,
       BannerBytes(),
       {"out.ans"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new directory for each case, so the listing of AFILES holds only what this one run left.
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    // If the colon were let through, this file would be found and converted, and the run would not
    // stop with "Invalid input file."
    bbs.WriteTemplate("the wrong template", "in:fo.ans");  // a host name that DOS would not take
    // The directory really exists, so error 003 for "AF:ILES\" must come from the colon and not
    // from a missing path.
    bbs.Dir.MakeDirectory("AF:ILES");
    bbs.Dir.Write("status.dat", StatusFileBytes("DATA\\", c.AfilesPath));
    const ProgramRun run = bbs.Run(c.Arguments);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, c.Console);
    // The listing is compared in full, so a leftover temporary file fails the case as surely as a
    // misnamed screen does.
    EXPECT_EQ(bbs.Dir.List("AFILES"), c.Afiles);
    for (const std::string& screen : c.Afiles) {
      EXPECT_EQ(bbs.Screen(screen), "User 1");
    }
    EXPECT_TRUE(bbs.Dir.List("AF:ILES").empty());
  }
}

TEST(Files, ReplacedScreenKeepsItsModeAndNewOneFollowsTheUmask) {
  BbsDirectory bbs;
  bbs.WriteTemplate("new");
  bbs.Dir.Write("AFILES/out.ans", "old");
  // 0640 is unlike the 0644 that a new file gets under the common umask 022, so a screen made
  // afresh without taking over the old mode would show.
  chmod(bbs.Dir.Path("AFILES/out.ans").c_str(), 0640);
  EXPECT_EQ(bbs.Convert().ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "new");
  EXPECT_EQ(ModeOf(bbs.Dir.Path("AFILES/out.ans")), 0640u);

  for (mode_t mask : {022u, 0u, 077u}) {
    // The screen of the previous round has to go first, since an existing one would lend its mode
    // and the umask would not matter.
    std::remove(bbs.Dir.Path("AFILES/out.ans").c_str());
    RunOptions options;
    options.Umask = mask;
    EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).ExitStatus, 0);
    // A new screen starts from 0666 less the umask: 022 gives 0644, 0 gives 0666 and 077 gives
    // 0600. The mask in a failure message is printed in decimal, so 022 appears as 18.
    EXPECT_EQ(ModeOf(bbs.Dir.Path("AFILES/out.ans")), 0666u & ~mask) << mask;
  }
  EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

// The cases set the owner of files, one of them to another user, so the test itself has to run
// with the privilege to do that, normally as root.
TEST(Files, ScreenPermissionsComeOnlyFromARegularFile) {
  const struct {
    const char* Name;
    bool LinkToSetUserIdFile;
    mode_t PreviousMode;
    // Used as both user and group ID, as Owner is for the result.
    unsigned PreviousOwner;
    mode_t Mode;
    unsigned Owner;
  } cases[] = {
      {"a link to a set-user-ID file is replaced by a new screen", true, 04755, 0, 0644, 0},
      {"a regular file lends its mode, less set-ID and sticky bits", false, 07755, 0, 0755, 0},
      {"a regular file lends its owner and group", false, 0640, kUnprivilegedId, 0640, kUnprivilegedId},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("new");
    // The file that gets the previous owner and mode. In the link case it lies outside AFILES, and
    // only the link has the screen's name.
    const std::string previous = c.LinkToSetUserIdFile ? bbs.Dir.Path("program") : bbs.Dir.Path("AFILES/out.ans");
    bbs.Dir.Write(c.LinkToSetUserIdFile ? "program" : "AFILES/out.ans", "old");
    // The owner is set before the mode because Linux clears the set-ID bits of an executable file
    // when its owner changes. The other way round, 04755 would be down to 0755 before the program
    // ran.
    ASSERT_EQ(chown(previous.c_str(), c.PreviousOwner, c.PreviousOwner), 0);
    ASSERT_EQ(chmod(previous.c_str(), c.PreviousMode), 0);
    if (c.LinkToSetUserIdFile) {
      ASSERT_EQ(symlink(previous.c_str(), bbs.Dir.Path("AFILES/out.ans").c_str()), 0);
    }
    RunOptions options;
    // Fixes what a new screen gets at 0644. In the link case a result of 0755 would therefore mean
    // that the mode was taken from the link's target.
    options.Umask = 022;
    EXPECT_EQ(bbs.Run({"1", "info.ans", "out.ans"}, options).ExitStatus, 0);
    const struct stat screen = StatOf(bbs.Dir.Path("AFILES/out.ans"));
    EXPECT_TRUE(S_ISREG(screen.st_mode));
    EXPECT_EQ(screen.st_mode & 07777, c.Mode);
    EXPECT_EQ(screen.st_uid, c.Owner);
    EXPECT_EQ(screen.st_gid, c.Owner);
    EXPECT_EQ(bbs.Screen(), "new");
    // The link must be replaced, not written through: its target keeps its contents and its full
    // mode, set-user-ID bit included.
    if (c.LinkToSetUserIdFile) {
      EXPECT_EQ(bbs.Dir.Read("program"), "old");
      EXPECT_EQ(ModeOf(previous), c.PreviousMode);
    }
  }
}

TEST(Files, OnlyRegularFilesAreRead) {
  const struct {
    const char* Name;
    // Each case sets either Fifo or LinkTo and leaves the other null, which skips that step.
    const char* Fifo;    // made a FIFO, which would block an open for reading
    const char* LinkTo;  // info.ans is made a link to this
    int Status;
    std::string Console;
  } cases[] = {
      {"a FIFO template", "info.ans", nullptr, 0, UsageStopBytes("Invalid input file.")},
      {"a template linked to /dev/zero", nullptr, "/dev/zero", 0, UsageStopBytes("Invalid input file.")},
      {"a FIFO status.dat", "status.dat", nullptr, 0, kNoStatusFile},
      {"a FIFO user.lst", "DATA/USER.LST", nullptr, 5, FatalBytes("Runtime error 005 at LoadCallerRecord.\r\n")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("x");
    if (c.Fifo != nullptr) {
      // mkfifo and symlink both fail on a name that exists, so the ordinary file is removed first.
      std::remove(bbs.Dir.Path(c.Fifo).c_str());
      ASSERT_EQ(mkfifo(bbs.Dir.Path(c.Fifo).c_str(), 0644), 0);
    }
    if (c.LinkTo != nullptr) {
      std::remove(bbs.Dir.Path("info.ans").c_str());
      ASSERT_EQ(symlink(c.LinkTo, bbs.Dir.Path("info.ans").c_str()), 0);
    }
    RunOptions options;
    options.FileSizeLimit = 1 << 20;  // should /dev/zero ever be read, it must not fill the disk
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
    // Separates a program ended by a signal, as one can be for passing its file size limit, from
    // one that stopped by itself with a status.
    EXPECT_EQ(run.Signal, 0);
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, c.Console);
    EXPECT_FALSE(bbs.HasScreen());
  }
}

TEST(Files, NamesInDirectoriesThatCannotBeListed) {
  // Searchable but not readable: the names are tried as written, in upper and in lower case.
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  // 0711 lets other users pass through a directory to a name they know but not list it, so a
  // search for a match in another case has nothing to go through.
  chmod(bbs.Dir.Root.c_str(), 0711);
  chmod(bbs.Dir.Path("DATA").c_str(), 0711);
  // Full access here, as the unprivileged program must create its screen in this directory.
  chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
  bbs.Dir.Write("status.dat", StatusFileBytes("data\\", "AFILES\\"));                // DATA\USER.LST in upper case
  const ProgramRun run = bbs.Run({"1", "INFO.ANS", "out.ans"}, bbs.Unprivileged());  // info.ans in lower case
  EXPECT_EQ(run.Console, BannerBytes());
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(bbs.Screen(), "User 1");
}

TEST(Files, ReadOnlyBbsFilesAreEnough) {
  BbsDirectory bbs;
  bbs.WriteTemplate("@N");
  bbs.Dir.Write("AFILES/out.ans", "old");
  for (const char* name : {"status.dat", "DATA/USER.LST", "info.ans"}) chmod(bbs.Dir.Path(name).c_str(), 0444);
  chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
  // Run without privilege because root may open a 0444 file for writing: only an ordinary user
  // shows that the program asks for no more than reading.
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.ExitStatus, 0) << run.Console;
  EXPECT_EQ(run.Console, BannerBytes());
  EXPECT_EQ(bbs.Screen(), "User 1");
}

TEST(Files, StatusFileFailures) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  Bytes status = StatusFileBytes("DATA\\", "AFILES\\");
  // One byte short of a full status file is already enough for error 100.
  status.pop_back();
  bbs.Dir.Write("status.dat", status);
  ProgramRun run = bbs.Convert();
  EXPECT_EQ(run.ExitStatus, 100);
  EXPECT_EQ(run.Console, FatalBytes("Runtime error 100 at ReadStatusFile.\r\n"));

  // An empty file still counts as found, so it ends in the read error and not in the message that
  // STATUS.DAT is missing.
  bbs.Dir.Write("status.dat", "");
  run = bbs.Convert();
  EXPECT_EQ(run.ExitStatus, 100);

  // Unreadable: it does not open for reading, so it is not found.
  bbs.Dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  // Mode 0 does not stop root, so the run that follows has to be an unprivileged one.
  chmod(bbs.Dir.Path("status.dat").c_str(), 0);
  run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, kNoStatusFile);
  EXPECT_FALSE(bbs.HasScreen());
}

// The BBS tests "Status.Dat" and then opens "status.dat", each found as DOS
// finds a name: as written, else the first match in byte order. With
// STATUS.DAT and status.dat side by side, the test meets STATUS.DAT and
// the open meets status.dat.
TEST(Files, StatusFileIsTestedInOneSpellingAndReadInTheOther) {
  const Bytes good = StatusFileBytes("DATA\\", "AFILES\\");
  // Both paths lead to OTHER, so a program that took its paths from the wrong file would look for
  // its users there, where none are, or leave its screen there.
  const Bytes elsewhere = StatusFileBytes("OTHER\\", "OTHER\\");
  Bytes short_file = good;
  short_file.resize(100);
  const struct {
    const char* Name;
    const char* TestedName;  // with the bytes tested or, empty, a directory
    std::optional<Bytes> Tested;
    // Null where a single file serves for both the test and the open.
    const char* OpenedName;
    std::optional<Bytes> Opened;
    bool OpenedUnreadable;
    int Status;
    std::string Console;
  } cases[] = {
      {"the paths come from the file opened", "STATUS.DAT", elsewhere, "status.dat", good, false, 0, BannerBytes()},
      {"a short file opened", "STATUS.DAT", good, "status.dat", short_file, false, 100,
       FatalBytes("Runtime error 100 at ReadStatusFile.\r\n")},
      {"a directory opened", "STATUS.DAT", good, "status.dat", std::nullopt, false, 5,
       FatalBytes("Runtime error 005 at ReadStatusFile.\r\n")},
      {"an unreadable file opened", "STATUS.DAT", good, "status.dat", good, true, 5,
       FatalBytes("Runtime error 005 at ReadStatusFile.\r\n")},
      {"a short file tested", "STATUS.DAT", short_file, "status.dat", good, false, 0, BannerBytes()},
      {"a directory tested", "STATUS.DAT", std::nullopt, "status.dat", good, false, 0, kNoStatusFile},
      {"the spelling tested, as written", "Status.Dat", good, "status.dat", short_file, false, 100,
       FatalBytes("Runtime error 100 at ReadStatusFile.\r\n")},
      {"one file in another spelling is both", "sTATUS.DAt", good, nullptr, std::nullopt, false, 0, BannerBytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsDirectory bbs;
    bbs.WriteTemplate("@N");
    bbs.Dir.MakeDirectory("OTHER");
    chmod(bbs.Dir.Path("AFILES").c_str(), 0777);
    // OTHER is as writable as AFILES, so finding it empty after the run is due to the path chosen
    // and not to a refused write.
    chmod(bbs.Dir.Path("OTHER").c_str(), 0777);
    // The directory's own status.dat would otherwise be met by the open in the case with one file
    // in another spelling, and would be in the way where a directory takes its name.
    std::remove(bbs.Dir.Path("status.dat").c_str());
    const auto place = [&](const char* name, const std::optional<Bytes>& bytes) {
      if (bytes) {
        bbs.Dir.Write(name, *bytes);
      } else {
        bbs.Dir.MakeDirectory(name);
      }
    };
    place(c.TestedName, c.Tested);
    if (c.OpenedName != nullptr) place(c.OpenedName, c.Opened);
    if (c.OpenedUnreadable) chmod(bbs.Dir.Path(c.OpenedName).c_str(), 0);
    const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, c.Console);
    // A screen is expected exactly when the banner is all that was printed. The exit status would
    // not do: a directory tested ends with 0 and yet makes no screen.
    EXPECT_EQ(bbs.HasScreen(), c.Console == BannerBytes());
    if (bbs.HasScreen()) {
      EXPECT_EQ(bbs.Screen(), "User 1");
    }
    EXPECT_TRUE(bbs.Dir.List("OTHER").empty());

    // The template checker reads the same file.
    RunOptions check;
    check.Binary = bbs.CopyOf(CHECK_BINARY);
    check.AsUnprivilegedUser = true;
    const ProgramRun checked = bbs.Run({"info.ans", "1"}, check);
    // The checker gives 2 wherever the conversion made no screen, even if that ended with 0. So "a
    // directory tested" has Status 0 but expects 2 here.
    EXPECT_EQ(checked.ExitStatus, c.Status == 0 && c.Console == BannerBytes() ? 0 : 2) << checked.Console;
  }
}

// Taken at their stated size of 0, these files count as empty, and each role shows it differently:
// an empty template converts, an empty status.dat is too short (100), and an empty user.lst has no
// user 1.
TEST(Files, FilesAreReadOnlyAsFarAsTheyReachedWhenOpened) {
  // A file of /proc is a regular file that says it is empty and gives
  // endless bytes (pagemap: 8 for every page of the address space).
  const struct {
    const char* Name;
    const char* Linked;  // made a link to the /proc file
    int Status;
    std::string Console;
  } cases[] = {
      {"a template", "info.ans", 0, BannerBytes()},
      {"status.dat", "status.dat", 100, FatalBytes("Runtime error 100 at ReadStatusFile.\r\n")},
      {"user.lst", "DATA/USER.LST", 0, UsageStopBytes("Invalid user number")},
  };
  // Both state a size of 0, but pagemap goes on practically without end while status is a short
  // text, so a program that read to the end would be caught by the second as well.
  for (const char* proc_file : {"/proc/self/pagemap", "/proc/self/status"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " linked to " + proc_file);
      BbsDirectory bbs;
      bbs.WriteTemplate("@N");
      std::remove(bbs.Dir.Path(c.Linked).c_str());
      ASSERT_EQ(symlink(proc_file, bbs.Dir.Path(c.Linked).c_str()), 0);
      RunOptions options;
      options.FileSizeLimit = 1 << 20;  // should the file be read on, it must not fill the disk
      const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
      EXPECT_EQ(run.Signal, 0);
      EXPECT_EQ(run.ExitStatus, c.Status);
      EXPECT_EQ(run.Console, c.Console);
      if (c.Status == 0 && c.Console == BannerBytes()) {
        // What an empty template gives.
        bbs.WriteTemplate("", "empty.ans");
        // An ordinary empty template is converted for comparison, so the test need not assume
        // which bytes an empty one produces. This works because only the template is a link here;
        // status.dat and user.lst are still the real ones.
        ASSERT_EQ(bbs.Run({"1", "empty.ans", "empty.out"}).ExitStatus, 0);
        EXPECT_EQ(bbs.Screen(), bbs.Screen("empty.out"));
      } else {
        EXPECT_FALSE(bbs.HasScreen());
      }
    }
  }
}

TEST(Files, UserFileFailures) {
  // One directory serves all the cases. Only the data path in status.dat changes between them, and
  // as no run may make a screen, none can be left over from the case before.
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  const struct {
    const char* Name;
    const char* DataPath;
    // The usual DOS codes: 2 for a file not found in a directory that exists, 3 for a path that
    // cannot be followed, and 5 for access denied, which includes a directory in the file's place.
    int Status;
    const char* Line;
  } cases[] = {
      {"missing", "NOUSERS\\", 2, "Runtime error 002 at LoadCallerRecord.\r\n"},
      {"directory missing", "NOWHERE\\DATA\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
      {"a file on the way", "info.ans\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
      {"a directory", "DIRUSERS\\", 5, "Runtime error 005 at LoadCallerRecord.\r\n"},
      {"a link to nowhere", "DANGLING\\", 3, "Runtime error 003 at LoadCallerRecord.\r\n"},
  };
  ASSERT_EQ(symlink("nowhere", bbs.Dir.Path("DANGLING").c_str()), 0);
  bbs.Dir.MakeDirectory("NOUSERS");
  bbs.Dir.MakeDirectory("DIRUSERS");
  bbs.Dir.MakeDirectory("DIRUSERS/user.lst");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bbs.Dir.Write("status.dat", StatusFileBytes(c.DataPath, "AFILES\\"));
    const ProgramRun run = bbs.Convert();
    EXPECT_EQ(run.ExitStatus, c.Status);
    EXPECT_EQ(run.Console, FatalBytes(c.Line));
    EXPECT_FALSE(bbs.HasScreen());
  }

  bbs.Dir.Write("status.dat", StatusFileBytes("DATA\\", "AFILES\\"));
  // Unlike an unreadable status.dat, which is reported as not found with status 0, an unreadable
  // user file is a fatal error 005.
  chmod(bbs.Dir.Path("DATA/USER.LST").c_str(), 0);
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.ExitStatus, 5);
  EXPECT_EQ(run.Console, FatalBytes("Runtime error 005 at LoadCallerRecord.\r\n"));
}

TEST(Files, ScreenThatCannotBeCreated) {
  BbsDirectory bbs;
  bbs.WriteTemplate("x");
  bbs.Dir.Write("AFILE", "a file, not a directory");
  // A directory under the screen's own name: the path is good, so the error is 5 and not 3, and
  // the directory must not be replaced.
  bbs.Dir.MakeDirectory("AFILES/out.ans");
  const struct {
    const char* Name;
    const char* AfilesPath;
    int Status;
  } cases[] = {
      {"afiles missing", "NOAFILES\\", 3},
      {"afiles not a directory", "AFILE\\", 3},
      {"screen name is a directory", "AFILES\\", 5},
      {"afiles a link to nowhere", "DANGLING\\", 3},
  };
  ASSERT_EQ(symlink("nowhere", bbs.Dir.Path("DANGLING").c_str()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bbs.Dir.Write("status.dat", StatusFileBytes("DATA\\", c.AfilesPath));
    const ProgramRun run = bbs.Convert();
    EXPECT_EQ(run.ExitStatus, c.Status);
    char line[64];
    // Pads the code to three digits, so 3 is printed as 003. The line is 39 characters long and
    // fits the buffer with room to spare.
    std::snprintf(line, sizeof line, "Runtime error %03d at ConvertTemplate.\r\n", c.Status);
    EXPECT_EQ(run.Console, FatalBytes(line));
  }
  EXPECT_TRUE(bbs.Dir.List("AFILES/out.ans").empty());
}

TEST(Files, AfilesNotWritable) {
  BbsDirectory bbs;
  bbs.WriteTemplate("new");
  bbs.Dir.Write("AFILES/out.ans", "old");
  // Other users may list and enter the directory but not create or rename anything in it, and that
  // is what stops the replacement.
  chmod(bbs.Dir.Path("AFILES").c_str(), 0755);
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, bbs.Unprivileged());
  EXPECT_EQ(run.ExitStatus, 5);
  EXPECT_EQ(run.Console, FatalBytes("Runtime error 005 at ConvertTemplate.\r\n"));
  EXPECT_EQ(bbs.Screen(), "old");
  EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

TEST(Files, WriteThatFailsPartWayLeavesThePreviousScreen) {
  BbsDirectory bbs;
  // Three times the limit set below, so the write begins well and fails only after part of the
  // screen is out.
  const std::string art(3 * 1024 * 1024, 'x');
  bbs.WriteTemplate(art);
  bbs.Dir.Write("AFILES/out.ans", "the previous screen");
  RunOptions options;
  options.FileSizeLimit = 1024 * 1024;
  const ProgramRun run = bbs.Run({"1", "info.ans", "out.ans"}, options);
  // Passing a file size limit raises SIGXFSZ, which by default ends the process. The program has
  // to outlive it and report the failed write as error 101.
  EXPECT_EQ(run.Signal, 0);
  EXPECT_EQ(run.ExitStatus, 101);
  EXPECT_EQ(run.Console, FatalBytes("Runtime error 101 at ConvertTemplate.\r\n"));
  EXPECT_EQ(bbs.Screen(), "the previous screen");
  // The partly written file must be gone too, leaving the previous screen as the only entry.
  EXPECT_EQ(bbs.Dir.List("AFILES"), std::vector<std::string>{"out.ans"});
}

}  // namespace
}  // namespace zantobel::test
