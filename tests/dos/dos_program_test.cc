// ZANTOBEL.COM in DOSBox: the golden conversions, every orderly stop and
// fatal error, too little memory, the switches, drive letters and the replacement of the
// screen. Each test is one DOSBox session holding all its runs, in board
// directories under drive C.
//
// What DOSBox cannot show is not tested here: it reports every write to a
// full disk as done (the short write, 101, is never seen), it has no
// read-only files (see ReadOnlyBbsFiles), and its commit writes nothing to
// the host disk before the close, so a crash between the steps of the
// replacement (commit, close, delete, rename) cannot be told from a crash
// before the commit. Those paths are tested against the DOS platform's
// fault-injecting double.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "dos/dosbox_session.h"
#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

std::string ReadText(const std::filesystem::path& path) { return ReadHostFile(path.string()); }

std::vector<std::string> Listing(const DosBoxSession& session, const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(session.Root.Path(directory)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Checks a run against the Linux build's console bytes for it: the screen
// shows them and the runtime error line, if any, went to standard output.
void ExpectRun(const DosRunResult& result, const DosRun& run, const std::string& linux_console) {
  std::string console, line;
  SplitRuntimeErrorLine(linux_console, console, line);
  EXPECT_TRUE(result.ExitCodeMatches) << "ERRORLEVEL: " << result.ExitCodeFound << ", expected "
                                      << run.ExpectedExitCode;
  EXPECT_EQ(result.Output, line);
  EXPECT_TRUE(ScreenShows(result, console));
}

// Every run of the session, each expected to show console(its index).
template <typename ConsoleOf>
void ExpectEveryRun(const DosBoxSession& session, const std::vector<DosRunResult>& results, ConsoleOf console) {
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(session.Runs[i].Tail);
    ExpectRun(results[i], session.Runs[i], console(i));
  }
}

TEST(DosProgram, GoldenConversions) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), GoldenCaller()});
  struct Case {
    std::string Name;
    std::size_t Run;
    std::string Output;
    std::string Screen;
  };
  std::vector<Case> cases;
  for (const auto& entry : std::filesystem::directory_iterator(CONVERSIONS_DIR)) {
    if (entry.path().extension() != ".template") continue;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    const std::string number = std::to_string(cases.size());
    session.Root.Write("BBS/T" + number + ".ANS", ExpandArt(ReadText(entry.path())));
    std::string tail = "1 T" + number + ".ANS O" + number + ".ANS";
    if (std::filesystem::exists(base.string() + ".args")) {
      std::istringstream words(ReadText(base.string() + ".args"));
      for (std::string word; words >> word;) tail += " " + word;
    }
    cases.push_back({base.filename().string(), session.Add(Program("\\BBS", tail)), "O" + number + ".ANS",
                     ExpandArt(ReadText(base.string() + ".screen"))});
  }
  ASSERT_FALSE(cases.empty());
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectRun(results[c.Run], session.Runs[c.Run], BannerBytes());
    const std::string screen = FileOrNone(session, "BBS/AFILES/" + c.Output);
    EXPECT_EQ(screen, c.Screen) << "the screen is:\n" << ArtNotation(screen);
  }
}

std::string StatusMissingBytes() {
  return BannerBytes() + ExpandScreen("{28}Could not find STATUS.DAT in current directory.{LE}{NORMAL}");
}

// A change to a fresh board (STATUS.DAT, DATA\\USER.LST of users 0 to 2,
// INFO.ANS, the directory ART, AFILES\\OUT.ANS holding "the previous
// screen"), in directory dir of root.
using BoardChange = void (*)(const TempDir& root, const std::string& dir);

void Unchanged(const TempDir&, const std::string&) {}
void Remove(const TempDir& root, const std::string& name) { std::filesystem::remove(root.Path(name)); }
void Status(const TempDir& root, const std::string& dir, std::string_view data, std::string_view afiles) {
  root.Write(dir + "STATUS.DAT", StatusFileBytes(data, afiles));
}

struct StopCase {
  const char* Name;
  const char* Tail;
  int ExitCode;
  std::string Console;  // the Linux build's, for the same run
  BoardChange Change = Unchanged;
};

TEST(DosProgram, OrderlyStopsAndFatalErrors) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  const std::vector<StopCase> cases = {
      {"no arguments", "", 0, UsageStopBytes("Invalid user number #0")},
      {"a user number that is no number", "abc INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number #0")},
      {"user number 0", "0 INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number #0")},
      {"a trailing sign", "12- INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number #0")},
      {"no template", "1", 0, UsageStopBytes("No input filename given")},
      {"a missing template", "1 MISSING.ANS OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"a directory as template", "1 ART OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"NUL as template", "1 NUL OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"CON as template", "1 CON OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"AUX as template", "1 AUX OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"a device with an extension", "1 nul.txt OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"a device in a directory", "1 ART\\NUL OUT.ANS", 0, UsageStopBytes("Invalid input file.")},
      {"no output name", "1 INFO.ANS", 0, UsageStopBytes("No output filename given")},
      {"the user past the file", "3 INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number")},
      {"a negative user", "-5 INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number")},
      {"user 65535 is -1", "$FFFF INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number")},
      {"no status.dat", "1 INFO.ANS OUT.ANS", 0, StatusMissingBytes(),
       [](const TempDir& root, const std::string& dir) { Remove(root, dir + "STATUS.DAT"); }},
      {"a directory as status.dat", "1 INFO.ANS OUT.ANS", 0, StatusMissingBytes(),
       [](const TempDir& root, const std::string& dir) {
         Remove(root, dir + "STATUS.DAT");
         root.MakeDirectory(dir + "STATUS.DAT");
       }},
      {"a short status.dat", "1 INFO.ANS OUT.ANS", 100, FatalBytes("Runtime error 100 at ReadStatusFile.\r\n"),
       [](const TempDir& root, const std::string& dir) { root.Write(dir + "STATUS.DAT", Bytes(5665, 0)); }},
      {"an empty status.dat", "1 INFO.ANS OUT.ANS", 100, FatalBytes("Runtime error 100 at ReadStatusFile.\r\n"),
       [](const TempDir& root, const std::string& dir) { root.Write(dir + "STATUS.DAT", Bytes()); }},
      {"no user.lst", "1 INFO.ANS OUT.ANS", 2, FatalBytes("Runtime error 002 at LoadCallerRecord.\r\n"),
       [](const TempDir& root, const std::string& dir) { Remove(root, dir + "DATA/USER.LST"); }},
      {"a data path without its backslash", "1 INFO.ANS OUT.ANS", 2,
       FatalBytes("Runtime error 002 at LoadCallerRecord.\r\n"),
       [](const TempDir& root, const std::string& dir) { Status(root, dir, "DATA", "AFILES\\"); }},
      {"no data directory", "1 INFO.ANS OUT.ANS", 3, FatalBytes("Runtime error 003 at LoadCallerRecord.\r\n"),
       [](const TempDir& root, const std::string& dir) { Status(root, dir, "NODATA\\", "AFILES\\"); }},
      {"a directory as user.lst", "1 INFO.ANS OUT.ANS", 5, FatalBytes("Runtime error 005 at LoadCallerRecord.\r\n"),
       [](const TempDir& root, const std::string& dir) {
         Remove(root, dir + "DATA/USER.LST");
         root.MakeDirectory(dir + "DATA/USER.LST");
       }},
      {"an empty user.lst", "1 INFO.ANS OUT.ANS", 0, UsageStopBytes("Invalid user number"),
       [](const TempDir& root, const std::string& dir) { root.Write(dir + "DATA/USER.LST", Bytes()); }},
      {"no afiles directory", "1 INFO.ANS OUT.ANS", 3, FatalBytes("Runtime error 003 at ConvertTemplate.\r\n"),
       [](const TempDir& root, const std::string& dir) { Status(root, dir, "DATA\\", "NOAFILES\\"); }},
      {"a directory as the screen", "1 INFO.ANS SUB", 5, FatalBytes("Runtime error 005 at ConvertTemplate.\r\n"),
       [](const TempDir& root, const std::string& dir) { root.MakeDirectory(dir + "AFILES/SUB"); }},
      // DOS only: no file can have a device's name (the Linux build would write a file NUL).
      {"a device as the screen", "1 INFO.ANS NUL", 5, FatalBytes("Runtime error 005 at ConvertTemplate.\r\n")},
      {"a valid run", "1 INFO.ANS OUT.ANS", 0, BannerBytes()},
      {"words split at tabs", "1\tINFO.ANS\tOUT.ANS", 0, BannerBytes()},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string name = Numbered("S", i);
    WriteBoard(session.Root, name, {NumberedUser(0), NumberedUser(1), NumberedUser(2)});
    session.Root.Write(name + "/INFO.ANS", "@N");
    session.Root.MakeDirectory(name + "/ART");
    session.Root.Write(name + "/AFILES/OUT.ANS", "the previous screen");
    cases[i].Change(session.Root, name + "/");
    session.Add(Program("\\" + name, cases[i].Tail, cases[i].ExitCode));
  }
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ExpectRun(results[i], session.Runs[i], cases[i].Console);
    const std::string afiles = Numbered("S", i) + "/AFILES";
    const bool converted = cases[i].Console == BannerBytes();
    EXPECT_EQ(FileOrNone(session, afiles + "/OUT.ANS"), converted ? "User 1" : "the previous screen");
    // Nothing else is left there: no temporary file, no file for a device.
    std::vector<std::string> left = {"OUT.ANS"};
    if (std::string(cases[i].Name) == "a directory as the screen") left.push_back("SUB");
    EXPECT_EQ(Listing(session, afiles), left);
  }
}

TEST(DosProgram, SwitchesAndUserNumbers) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1), NumberedUser(2), NumberedUser(3)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  const struct {
    const char* Words;
    const char* Screen;
  } cases[] = {
      {"1 INFO.ANS O0.ANS -a", "@!User 1"},
      {"1 INFO.ANS O1.ANS -p", "User 1\r\n@9\r\n"},
      {"1 INFO.ANS O2.ANS -AP", "@!User 1\r\n@9\r\n"},
      {"1 INFO.ANS O3.ANS pa", "@!User 1\r\n@9\r\n"},
      {"1 INFO.ANS O4.ANS /a", "@!User 1"},
      {"1 INFO.ANS O5.ANS -x", "User 1"},
      {"1 INFO.ANS O6.ANS -x -ap", "User 1"},  // only the fourth word counts
      {"$2 info.ans O7.ANS", "User 2"},
      {"+3 Info.Ans O8.ANS", "User 3"},
      {"65538 INFO.ANS O9.ANS", "User 2"},
      {"$c INFO.ANS O10.ANS", "(none)"},  // user 12 is past the file
  };
  for (const auto& c : cases) session.Add(Program("\\BBS", c.Words));
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Words);
    const bool stops = std::string(cases[i].Screen) == "(none)";
    ExpectRun(results[i], session.Runs[i], stops ? UsageStopBytes("Invalid user number") : BannerBytes());
    EXPECT_EQ(FileOrNone(session, "BBS/AFILES/" + Numbered("O", i) + ".ANS"), cases[i].Screen);
  }
}

// Drive letters are DOS's own: C is the session's root, D another
// directory. "C:NAME" is NAME in drive C's current directory, as DOS has it
// (the Linux build, which has no current directory per drive, takes C:\NAME).
TEST(DosProgram, DriveLetters) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  TempDir drive_d;
  session.DriveD = drive_d.Root;
  drive_d.MakeDirectory("DATA");
  drive_d.MakeDirectory("AFILES");
  drive_d.Write("DATA/USER.LST", UserFileBytes({NumberedUser(0), NumberedUser(10), NumberedUser(20)}));
  drive_d.Write("OTHER.ANS", "other @N");
  WriteBoard(drive_d, "BBS", {NumberedUser(0), NumberedUser(30)});
  drive_d.Write("BBS/INFO.ANS", "@N on D");

  const struct {
    const char* Name;
    const char* DataPath;
    const char* AfilesPath;
    const char* Directory;
    const char* Tail;
    int ExitCode;
    const char* ScreenPath;  // under drive C ("C/...") or D ("D/...")
    const char* Screen;
  } cases[] = {
      {"full paths", "C:\\TG0\\DATA\\", "C:\\TG0\\AFILES\\", "\\TG0", "1 INFO.ANS OUT.ANS", 0, "C/TG0/AFILES/OUT.ANS",
       "User 1"},
      {"a lower-case letter", "c:\\tg1\\data\\", "c:\\Tg1\\Afiles\\", "\\TG1", "1 info.ans OUT.ANS", 0,
       "C/TG1/AFILES/OUT.ANS", "User 1"},
      {"a template with a drive", "DATA\\", "AFILES\\", "\\TG2", "1 C:\\TG2\\INFO.ANS OUT.ANS", 0,
       "C/TG2/AFILES/OUT.ANS", "User 1"},
      {"a template on drive D", "DATA\\", "AFILES\\", "\\TG3", "1 D:\\OTHER.ANS OUT.ANS", 0, "C/TG3/AFILES/OUT.ANS",
       "other User 1"},
      {"user.lst on drive D", "D:\\DATA\\", "AFILES\\", "\\TG4", "2 INFO.ANS OUT.ANS", 0, "C/TG4/AFILES/OUT.ANS",
       "User 20"},
      {"the screen on drive D", "DATA\\", "d:\\afiles\\", "\\TG5", "1 INFO.ANS OUT5.ANS", 0, "D/AFILES/OUT5.ANS",
       "User 1"},
      {"the current directory's drive", "DATA\\", "AFILES\\", "\\TG6", "1 C:INFO.ANS OUT.ANS", 0,
       "C/TG6/AFILES/OUT.ANS", "User 1"},
      {"a drive that is not there", "E:\\DATA\\", "AFILES\\", "\\TG7", "1 INFO.ANS OUT.ANS", 3, "C/TG7/AFILES/OUT.ANS",
       "(none)"},
      {"a board on drive D", nullptr, nullptr, "D:\\BBS", "1 INFO.ANS OUT.ANS", 0, "D/BBS/AFILES/OUT.ANS",
       "User 30 on D"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].DataPath != nullptr) {
      const std::string dir = Numbered("TG", i);
      WriteBoard(session.Root, dir, {NumberedUser(0), NumberedUser(1)});
      session.Root.Write(dir + "/STATUS.DAT", StatusFileBytes(cases[i].DataPath, cases[i].AfilesPath));
      session.Root.Write(dir + "/INFO.ANS", "@N");
    }
    session.Add(Program(cases[i].Directory, cases[i].Tail, cases[i].ExitCode));
  }
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ExpectRun(results[i], session.Runs[i],
              cases[i].ExitCode == 0 ? BannerBytes() : FatalBytes("Runtime error 003 at LoadCallerRecord.\r\n"));
    const std::string path = cases[i].ScreenPath;
    EXPECT_EQ(ReadInAnyCase(path[0] == 'C' ? session.Root.Root : drive_d.Root, path.substr(2)).value_or("(none)"),
              cases[i].Screen);
  }
}

// Names that DOS takes in its own way, held against the Linux build on a
// copy of the same boards: a colon inside a path is no path, and a name's
// trailing dot is no part of it.
TEST(DosProgram, NamesAsTheLinuxBuildTakesThem) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  const char* const tails[] = {
      "1 INFO.ANS C:OUT.ANS", "1 INFO.ANS X:Y",    "1 INFO.ANS :OUT.ANS",    "1 INFO.ANS SUB\\C:X",
      "1 IN:FO.ANS OUT.ANS",  "1 INFO.ANS TRAIL.", "1 INFO.ANS SUB.\\X.ANS", "1 INFO.ANS OUT.ANS",
  };
  for (std::size_t i = 0; i < std::size(tails); ++i) {
    const std::string board = Numbered("N", i);
    WriteBoard(session.Root, board, {NumberedUser(0), NumberedUser(1)});
    session.Root.Write(board + "/INFO.ANS", "@N");
    session.Root.MakeDirectory(board + "/AFILES/SUB");
  }
  TempDir linux_root;
  std::filesystem::copy(session.Root.Root, linux_root.Root, std::filesystem::copy_options::recursive);
  RunOptions options;
  options.Environment = {{"ZANTOBEL_DRIVE_C", linux_root.Root}};
  std::vector<ProgramRun> linux_runs;
  for (std::size_t i = 0; i < std::size(tails); ++i) {
    std::istringstream split(tails[i]);
    std::vector<std::string> words;
    for (std::string word; split >> word;) words.push_back(word);
    linux_runs.push_back(RunProgram(linux_root.Path(Numbered("N", i)), words, options));
    session.Add(Program("\\" + Numbered("N", i), tails[i], linux_runs.back().ExitStatus));
  }
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), std::size(tails));
  for (std::size_t i = 0; i < std::size(tails); ++i) {
    SCOPED_TRACE(tails[i]);
    ExpectRun(results[i], session.Runs[i], linux_runs[i].Console);
    // The same names in AFILES and below, with the same bytes.
    const std::string afiles = Numbered("N", i) + "/AFILES";
    EXPECT_EQ(Files(session.Root.Path(afiles)), Files(linux_root.Path(afiles)));
  }
  EXPECT_EQ(linux_runs[0].ExitStatus, 3);
  EXPECT_TRUE(std::filesystem::exists(linux_root.Path(Numbered("N", 5) + "/AFILES/TRAIL")));
}

// The screen is replaced through a temporary file named from its base name
// with the extension $$$, which a run that died may have left behind.
TEST(DosProgram, ScreenReplacement) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1), NumberedUser(2)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Root.Write("BBS/AFILES/OLD.ANS", "the previous screen, longer than the new one");
  session.Root.Write("BBS/AFILES/LEFT.ANS", "the previous screen");
  session.Root.Write("BBS/AFILES/LEFT.$$$", "what a run that died left, longer than the new screen");
  session.Root.Write("BBS/AFILES/CALLER.$$$", "left behind");
  // The README's menu command, with the program copied into the BBS directory.
  std::filesystem::copy_file(DosProgramPath(), session.Root.Path("BBS/ZANTOBEL.COM"));
  session.Add(Program("\\BBS", "1 INFO.ANS OLD.ANS"));
  session.Add(Program("\\BBS", "2 INFO.ANS LEFT.ANS"));
  session.Add(Program("\\BBS", "1 INFO.ANS CALLER"));
  session.Add(Program("\\BBS", "2 INFO.ANS INFO.ANS -ap"));
  session.Add(Program("\\BBS", "1 INFO.ANS NEW.ANS"));
  session.Add(Program("\\BBS", "2 INFO.ANS NEW.ANS"));  // and again, over the one just made
  session.Root.Write("BBS/AFILES/SCREEN.$$$", "a screen named like a temporary file, written in place");
  session.Add(Program("\\BBS", "1 INFO.ANS SCREEN.$$$"));
  ExpectEveryRun(session, session.Run(), [](std::size_t) { return BannerBytes(); });
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/OLD.ANS"), "User 1");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/LEFT.ANS"), "User 2");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/CALLER"), "User 1");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/INFO.ANS"), "@!User 2\r\n@9\r\n");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/NEW.ANS"), "User 2");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/SCREEN.$$$"), "User 1");
  EXPECT_EQ(Listing(session, "BBS/AFILES"),
            (std::vector<std::string>{"CALLER", "INFO.ANS", "LEFT.ANS", "NEW.ANS", "OLD.ANS", "SCREEN.$$$"}));
}

// The temporary is created by truncating whatever file DOS finds under its
// name, so it is compared with the template and the screen by DOS's full
// names (8.3, upper case, from the root): a template that is the
// temporary is refused and stays, and a screen whose name DOS cuts to its
// temporary's is written in place.
TEST(DosProgram, TemplateNamedLikeTheTemporaryStays) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Root.Write("BBS/AFILES/INFO1.$$$", "@N's template");
  session.Root.Write("BBS/AFILES/INFO1.ANS", "the previous screen");
  session.Root.Write("BBS/AFILES/SCREEN.$$$", "a screen named like a temporary file");
  const std::string refused = FatalBytes("Runtime error 005 at ConvertTemplate.\r\n");
  const char* const refused_tails[] = {
      "1 AFILES\\INFO1.$$$ INFO1.ANS",               // the template is the screen's temporary
      "1 afiles\\info1.$$$ Info1.$$$",               // ... and the screen itself
      "1 .\\DATA\\..\\AFILES\\INFO1.$$$ INFO1.ANS",  // through other directories
      "1 \\BBS\\AFILES\\INFO1.$$$X INFO1.ANS",       // cut to 8.3 by DOS
  };
  for (const char* tail : refused_tails) session.Add(Program("\\BBS", tail, 5));
  session.Add(Program("\\BBS", "1 INFO.ANS SCREEN.$$$X"));
  ExpectEveryRun(session, session.Run(),
                 [&](std::size_t i) { return i < std::size(refused_tails) ? refused : BannerBytes(); });
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/INFO1.$$$"), "@N's template");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/INFO1.ANS"), "the previous screen");
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/SCREEN.$$$"), "User 1");
  EXPECT_EQ(Listing(session, "BBS/AFILES"), (std::vector<std::string>{"INFO1.$$$", "INFO1.ANS", "SCREEN.$$$"}));
}

// BBS files that are read-only are only read. DOSBox run by an ordinary
// user makes a host file without write permission refuse writing (open
// for writing gives 5), which is how these are read-only here.
//
// A read-only screen cannot be made in DOSBox: it reports no file as
// read-only (43h) and ignores setting the attribute, and it deletes a host
// file without write permission when asked; the program, going by the
// attribute as DOS keeps it, would replace such a screen. The double of the
// DOS platform tests that path.
TEST(DosProgram, ReadOnlyBbsFiles) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  session.AsUnprivilegedUser = true;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Add(Program("\\BBS", "1 INFO.ANS OUT.ANS"));
  session.Add(Program("\\BBS", "1 INFO.ANS OUT.ANS -a"));  // and over the screen just made
  for (const char* name : {"BBS/STATUS.DAT", "BBS/DATA/USER.LST", "BBS/INFO.ANS"})
    std::filesystem::permissions(session.Root.Path(name), std::filesystem::perms(0444));
  ExpectEveryRun(session, session.Run(), [](std::size_t) { return BannerBytes(); });
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/OUT.ANS"), "@!User 1");
  EXPECT_EQ(Listing(session, "BBS/AFILES"), std::vector<std::string>{"OUT.ANS"});
}

// DOSBox run by a host user who may not write the afiles directory refuses
// the temporary file, and says so as file not found: 002, which the DOS
// manual lists; the previous screen stays.
TEST(DosProgram, AfilesDirectoryTheHostRefusesIsRuntimeError002) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  session.AsUnprivilegedUser = true;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Root.Write("BBS/AFILES/OLD.ANS", "the previous screen");
  session.Add(Program("\\BBS", "1 INFO.ANS OLD.ANS", 2));
  session.Add(Program("\\BBS", "1 INFO.ANS NEW.ANS", 2));
  std::filesystem::permissions(session.Root.Path("BBS/AFILES"), std::filesystem::perms(0555));
  ExpectEveryRun(session, session.Run(),
                 [](std::size_t) { return FatalBytes("Runtime error 002 at ConvertTemplate.\r\n"); });
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/OLD.ANS"), "the previous screen");
  EXPECT_EQ(Listing(session, "BBS/AFILES"), std::vector<std::string>{"OLD.ANS"});
}

// Files past 64 KB: a caller whose record lies 200 KB into user.lst, and a
// template of 300 KB; the screen must be the Linux build's.
TEST(DosProgram, LargeFiles) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  std::vector<UserRecord> users;
  for (int n = 0; n < 100; ++n) users.push_back(NumberedUser(n));
  PutS32(users[99].Bytes, kUserFieldGreater, 87);  // @(: 87 / 8
  PutS32(users[99].Bytes, kUserFieldLess, 8);
  WriteBoard(session.Root, "BBS", users);
  std::string art;
  for (int line = 0; art.size() < 300000; ++line) {
    art += "\xBA @N @( line " + std::to_string(line) + "\x1b[" + std::to_string(line % 40) + "C\xBA @z@@\r\n";
  }
  session.Root.Write("BBS/BIG.ANS", art);
  TempDir linux_root;
  std::filesystem::copy(session.Root.Path("BBS"), linux_root.Root, std::filesystem::copy_options::recursive);
  const ProgramRun linux_run = RunProgram(linux_root.Root, {"99", "BIG.ANS", "OUT.ANS"});
  ASSERT_EQ(linux_run.ExitStatus, 0);
  session.Add(Program("\\BBS", "99 BIG.ANS OUT.ANS"));
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), 1u);
  ExpectRun(results[0], session.Runs[0], linux_run.Console);
  const std::string screen = FileOrNone(session, "BBS/AFILES/OUT.ANS");
  const std::string expected = ReadText(linux_root.Path("AFILES/OUT.ANS"));
  EXPECT_GT(expected.size(), 300000u);
  EXPECT_TRUE(screen == expected) << "the DOS screen is " << screen.size() << " bytes, the Linux build's "
                                  << expected.size();
}

// A program changed in one byte of its texts says so, and nothing else.
// It does not clear the screen: the run before it does.
TEST(DosProgram, CorruptedProgram) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  Bytes program = ReadFileBytes(DosProgramPath());
  const std::string text = "Correct command line syntax";
  const auto at = std::search(program.begin(), program.end(), text.begin(), text.end());
  ASSERT_NE(at, program.end());
  *at = 'c';
  session.Root.Write("BBS/ZANTOBEL.COM", program);  // found before the one on the PATH
  session.Add(OtherProgram("CLS", "", 0));
  session.Add(Program("\\BBS", "1 INFO.ANS OUT.ANS"));
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  ExpectRun(results[1], session.Runs[1],
            "\x1b[H\x1b[2J" +
                ExpandScreen("{28}The ZANTOBEL program file has been corrupted. Please install it again.{LE}{NORMAL}"));
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/OUT.ANS"), "(none)");
}

// The normal colour is what the screen has at the cursor when the program
// starts, without blink: here blinking yellow on blue, which DOSBox's ANSI
// driver sets and clears the screen with. The program's colours keep the
// blue background; the message's line ends back in yellow on blue.
TEST(DosProgram, NormalColourIsTheScreens) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  DosRun colours = OtherProgram("ECHO", "\x1b[0;5;1;33;44m\x1b[2J", 0);
  colours.RedirectOutput = false;
  session.Add(colours);
  session.Add(Program("\\BBS", ""));
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  ASSERT_EQ(results[0].Screen.Attribute(24, 79), 0x9E) << "DOSBox did not set the colours";
  EXPECT_TRUE(results[1].ExitCodeMatches) << results[1].ExitCodeFound;
  EXPECT_EQ(results[1].Output, "");
  TextScreen expected;
  std::string error;
  ASSERT_TRUE(LayOutConsole(UsageStopBytes("Invalid user number #0"), 0x1E, expected, error)) << error;
  EXPECT_EQ(results[1].Screen, expected) << "the DOS screen:\n"
                                         << DescribeScreen(results[1].Screen, 0x1E) << "expected:\n"
                                         << DescribeScreen(expected, 0x1E);
}

// A program that DOS gives less than its 64 KB segment says so before it
// does anything else. LOADFIX, DOSBox's own, holds all but about 42 KB of
// the 632 KB free (and, in the run beside it, all but about 72 KB). It
// ends with its own ERRORLEVEL, so only the line and the files tell; and
// it passes its last word twice, so the switch is that word.
TEST(DosProgram, TooLittleMemoryIsRuntimeError203) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  session.Root.Write("BBS/AFILES/OUT.ANS", "the previous screen");
  DosRun short_of_memory = OtherProgram("LOADFIX", "-590 ZANTOBEL.COM 1 INFO.ANS OUT.ANS -p", 0);
  short_of_memory.Directory = "\\BBS";
  session.Add(short_of_memory);
  DosRun enough_memory = OtherProgram("LOADFIX", "-560 ZANTOBEL.COM 1 INFO.ANS ENOUGH.ANS -p", 0);
  enough_memory.Directory = "\\BBS";
  session.Add(enough_memory);
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), session.Runs.size());
  EXPECT_NE(results[0].Output.find("Runtime error 203 at Startup.\r\n"), std::string::npos) << results[0].Output;
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/OUT.ANS"), "the previous screen");
  EXPECT_EQ(results[1].Output.find("Runtime error"), std::string::npos) << results[1].Output;
  EXPECT_EQ(FileOrNone(session, "BBS/AFILES/ENOUGH.ANS"), "User 1\r\n@9\r\n");
  EXPECT_EQ(Listing(session, "BBS/AFILES"), (std::vector<std::string>{"ENOUGH.ANS", "OUT.ANS"}));
}

// Not redirected, the runtime error line goes through DOS to the screen, below the banner.
TEST(DosProgram, RuntimeErrorLineOnTheScreen) {
  SKIP_WITHOUT_DOS_PROGRAM();
  DosBoxSession session;
  WriteBoard(session.Root, "BBS", {NumberedUser(0), NumberedUser(1)});
  session.Root.Write("BBS/INFO.ANS", "@N");
  std::filesystem::remove(session.Root.Path("BBS/DATA/USER.LST"));
  DosRun run = Program("\\BBS", "1 INFO.ANS OUT.ANS", 2);
  run.RedirectOutput = false;
  session.Add(run);
  const std::vector<DosRunResult> results = session.Run();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ExitCodeMatches) << results[0].ExitCodeFound;
  EXPECT_TRUE(ScreenShows(results[0], FatalBytes("Runtime error 002 at LoadCallerRecord.\r\n")));
}

}  // namespace
}  // namespace zantobel::test
