// zantobel-check through the real program: golden reports (a template
// beside the report it gives, in tests/e2e/checks), the checks that cannot
// be made, and the caller's screen it shows.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "bbs/user_file.h"
#include "check/drawn_pages.h"
#include "check/screen_model.h"
#include "check/template_edits.h"
#include "e2e/bbs_directory.h"

namespace zantobel::test {
namespace {

UserRecord Caller(const std::string& name, const std::string& postcode) {
  UserRecord caller;
  PutShortString(caller.Bytes, kUserFieldN, name);       // @N
  PutShortString(caller.Bytes, kUserFieldR, "R. Name");  // @R
  PutShortString(caller.Bytes, kUserFieldZ, postcode);   // @Z
  return caller;
}

// Names of 9, 12 and 36 characters, the field's most.
void WriteCheckedCallers(const BbsDirectory& bbs) {
  bbs.WriteUsers({NumberedUser(0), Caller("Night Owl", "PO1 2AB"), Caller("Twelve Chars", "CB7 4AA"),
                  Caller("The Most Extraordinarily Long Handle", "NR21 0XX")});
}

ProgramRun Check(const BbsDirectory& bbs, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.Binary = CHECK_BINARY;
  options.StderrToConsole = true;
  return bbs.Run(arguments, options);
}

std::string ReadText(const std::filesystem::path& path) {
  const Bytes bytes = ReadFileBytes(path.string());
  return std::string(bytes.begin(), bytes.end());
}

// The template's own drawing as a person sees it: for each page, every cell
// that shows something, with its character and colours.
std::vector<std::vector<std::string>> Drawing(std::string_view bytes) {
  std::vector<std::vector<std::string>> pages;
  for (const auto& cells : DrawnPages(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    std::vector<std::string> page;
    for (const ShownCell& cell : cells) {
      page.push_back(std::to_string(cell.At.Row + 1) + ":" + std::to_string(cell.At.Column + 1) + " " +
                     ShowBytes(ColourSequence(cell.Colours)) + ShowBytes(std::string(1, static_cast<char>(cell.Byte))));
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

// Where two templates draw differently: the first cell of each that differs; empty when they draw alike.
std::string DrawingDifference(std::string_view first, std::string_view second) {
  const auto a = Drawing(first), b = Drawing(second);
  for (std::size_t page = 0; page < std::max(a.size(), b.size()); ++page) {
    if (page >= a.size() || page >= b.size()) return "page " + std::to_string(page + 1) + " is missing in one";
    for (std::size_t k = 0; k < std::max(a[page].size(), b[page].size()); ++k) {
      const std::string x = k < a[page].size() ? a[page][k] : "(nothing)";
      const std::string y = k < b[page].size() ? b[page][k] : "(nothing)";
      if (x != y) return "page " + std::to_string(page + 1) + ": " + x + " against " + y;
    }
  }
  return "";
}

bool SaysAligned(const std::string& console, const std::string& name) {
  return console.find("\n" + name + ": aligned for ") != std::string::npos ||
         console.starts_with(name + ": aligned for ");
}

// Each NAME.template (in the art notation) is checked as NAME.ans against
// every caller and the widest and narrowest values, or with the options and
// callers NAME.args names; the report must be NAME.report, and the exit
// status 0 when it ends in the line that says the template is aligned, else
// 1. Then --fix writes it mended to NAME.fixed.ans: that draws as the
// template does, keeps what follows its 0x1A, and its own check, which the
// --fix run prints after its "fixed:" lines, offers no fix. Where NAME.fix
// is, it holds what that run prints, and NAME.fixed the mended template.
// With ZANTOBEL_UPDATE_GOLDEN set, what differs is written back instead,
// for review.
TEST(Checks, GoldenReports) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  const bool update = std::getenv("ZANTOBEL_UPDATE_GOLDEN") != nullptr;
  int cases = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CHECKS_DIR)) {
    if (entry.path().extension() != ".template") continue;
    std::filesystem::path base = entry.path();
    base.replace_extension();
    const std::string name = base.filename().string();
    SCOPED_TRACE(name);
    ++cases;
    const std::string art = ExpandArt(ReadText(entry.path()));
    bbs.WriteTemplate(art, name + ".ans");
    // Options go before the template, callers after it.
    std::vector<std::string> arguments{name + ".ans"};
    if (std::filesystem::exists(base.string() + ".args")) {
      std::istringstream words(ReadText(base.string() + ".args"));
      for (std::string word; words >> word;) {
        arguments.insert(word.starts_with("--") ? arguments.begin() : arguments.end(), word);
      }
    }
    const ProgramRun run = Check(bbs, arguments);
    const std::string expected = ReadText(base.string() + ".report");
    EXPECT_EQ(run.Console, expected);
    EXPECT_EQ(run.ExitStatus, SaysAligned(expected, name + ".ans") ? 0 : 1);
    if (run.Console != expected && update) WriteFileBytes(base.string() + ".report", ToBytes(run.Console));

    const std::string out = name + ".fixed.ans";
    std::vector<std::string> fixing = arguments;
    fixing.insert(fixing.begin(), {"--fix", out});
    const ProgramRun fixed = Check(bbs, fixing);
    const std::string mended = bbs.Dir.Read(out);
    EXPECT_EQ(DrawingDifference(mended, art), "");
    EXPECT_EQ(mended.substr(std::min(mended.find('\x1a'), mended.size())),
              art.substr(std::min(art.find('\x1a'), art.size())));
    std::vector<std::string> checking = arguments;
    std::replace(checking.begin(), checking.end(), name + ".ans", out);
    const ProgramRun again = Check(bbs, checking);
    EXPECT_EQ(again.Console.find("; fix: "), std::string::npos) << again.Console;
    EXPECT_TRUE(fixed.Console.ends_with(again.Console)) << fixed.Console;
    EXPECT_EQ(fixed.ExitStatus, again.ExitStatus);
    EXPECT_EQ(again.ExitStatus, SaysAligned(again.Console, out) ? 0 : 1);
    const bool changed = fixed.Console.find(": fixed: ") != std::string::npos;
    EXPECT_EQ(changed, mended != art);
    const std::string fix_file = base.string() + ".fix";
    const std::string fixed_file = base.string() + ".fixed";
    if (std::filesystem::exists(fix_file)) {
      EXPECT_EQ(fixed.Console, ReadText(fix_file));
      EXPECT_EQ(mended, ExpandArt(ReadText(fixed_file)));
    } else {
      EXPECT_FALSE(changed) << "a change that no NAME.fix shows:\n" << fixed.Console;
    }
    if (update && changed) {
      WriteFileBytes(fix_file, ToBytes(fixed.Console));
      WriteFileBytes(fixed_file, ToBytes(ArtNotation(mended)));
    }
  }
  EXPECT_GT(cases, 0);
}

// How a SysOp puts codes into a piece of art.
enum class CodesPut : std::uint8_t {
  kInTheRoomOfAMove,        // ESC[nC becomes a code and ESC[n-2C
  kBeforeTheColourOfAMove,  // the same, with the code before the colour sequence that comes before the move
  kInPlaceOfBlanks,         // two blanks of a run of four or more become a code
};

// The art with codes put in, at most a dozen, none past its 0x1A; with a
// clear in front when cleared.
std::string WithCodes(const std::string& art, CodesPut how, bool cleared) {
  static const char* const kCodes[] = {"@N", "@Z", "@E", "@R", "@C"};
  const std::size_t end = std::min(art.find('\x1a'), art.size());
  std::string changed = cleared ? "\x1b[2J" : "";
  int codes = 0;
  std::size_t i = 0;
  while (i < end) {
    const std::string code = kCodes[codes % 5];
    if (codes < 12 && how != CodesPut::kInPlaceOfBlanks && art.compare(i, 2, "\x1b[") == 0) {
      // A colour sequence, and a move right after it?
      std::size_t move = i;
      if (how == CodesPut::kBeforeTheColourOfAMove) {
        move = art.find('m', i);
        if (move == std::string::npos || move >= end || move - i > 12) move = i;
        if (move != i) ++move;
      }
      std::size_t digits = move + 2;
      while (digits < end && std::isdigit(static_cast<unsigned char>(art[digits]))) ++digits;
      const bool is_move = move != i || how == CodesPut::kInTheRoomOfAMove;
      if (is_move && art.compare(move, 2, "\x1b[") == 0 && digits > move + 2 && digits < end && art[digits] == 'C') {
        const int count = std::stoi(art.substr(move + 2, digits - move - 2));
        if (count >= 4) {
          changed += code + art.substr(i, move - i) + "\x1b[" + std::to_string(count - 2) + "C";
          i = digits + 1;
          ++codes;
          continue;
        }
      }
    }
    if (codes < 12 && how == CodesPut::kInPlaceOfBlanks && art.compare(i, 4, "    ") == 0) {
      changed += code;
      i += 2;
      while (i < end && art[i] == ' ') changed += art[i++];
      ++codes;
      continue;
    }
    changed += art[i++];
  }
  return changed + art.substr(end);
}

// Third-party art (Debian's ansilove package ships five pieces) with codes
// put in as a SysOp would: --fix writes what draws as the art with its
// codes does, keeps its SAUCE record, and the check of that offers no
// further fix.
TEST(Checks, RealArtFixed) {
  const std::filesystem::path examples = "/usr/share/doc/ansilove/examples";
  if (!std::filesystem::exists(examples)) GTEST_SKIP() << "Debian's ansilove package is not installed";
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  int pieces = 0, changed = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(examples)) {
    if (entry.path().extension() != ".ans") continue;
    ++pieces;
    const std::string art = ReadText(entry.path());
    for (const CodesPut how :
         {CodesPut::kInTheRoomOfAMove, CodesPut::kBeforeTheColourOfAMove, CodesPut::kInPlaceOfBlanks}) {
      for (const bool cleared : {false, true}) {
        SCOPED_TRACE(entry.path().filename().string() + " codes put " + std::to_string(static_cast<int>(how)) +
                     (cleared ? ", cleared" : ""));
        const std::string with_codes = WithCodes(art, how, cleared);
        ASSERT_NE(with_codes, (cleared ? "\x1b[2J" : "") + art);
        bbs.WriteTemplate(with_codes, "art.ans");
        const ProgramRun fixed = Check(bbs, {"--fix", "fixed.ans", "art.ans"});
        ASSERT_NE(fixed.ExitStatus, 2) << fixed.Console;
        const std::string mended = bbs.Dir.Read("fixed.ans");
        EXPECT_EQ(DrawingDifference(mended, with_codes), "");
        EXPECT_EQ(mended.substr(mended.find('\x1a')), art.substr(art.find('\x1a')));
        const ProgramRun again = Check(bbs, {"fixed.ans"});
        EXPECT_EQ(again.Console.find("; fix: "), std::string::npos) << again.Console;
        EXPECT_TRUE(fixed.Console.ends_with(again.Console));
        EXPECT_EQ(again.ExitStatus, SaysAligned(again.Console, "fixed.ans") ? 0 : 1);
        if (mended != with_codes) ++changed;
      }
    }
  }
  EXPECT_EQ(pieces, 5);
  EXPECT_GT(changed, 0);
}

TEST(Checks, CallersNamedOnTheCommandLine) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  // Up to 12 characters the name fits; the check of those callers passes.
  ProgramRun run = Check(bbs, {"box.ans", "1", "2"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "box.ans: aligned for 2 callers\n");
  run = Check(bbs, {"box.ans", "3"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "box.ans:1:1: @N is cut for caller 3 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given\n");
  run = Check(bbs, {"box.ans", "narrowest"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "box.ans: aligned for the narrowest made-up caller\n");
  run = Check(bbs, {"box.ans", "1", "narrowest"});
  EXPECT_EQ(run.Console, "box.ans: aligned for 1 caller and the narrowest made-up caller\n");
}

// Each caller is counted once, whatever the number of problems it has; two
// problems of one caller are two lines.
TEST(Checks, CountsCallersNotProblems) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  // Row 1 cuts @N for callers 3 and widest; on row 2 the same callers move the "|" and cut @R.
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|{CRLF}@N|"), "two.ans");
  const ProgramRun run = Check(bbs, {"two.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "two.ans:1:1: @N is cut for caller 3 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given (and for 1 other caller)\n"
            "two.ans:2:3: \"|\" moves 34 columns right for caller 3 (The Most Extraordinarily Long Handle): @N at 2:1 "
            "is 36 wide and nothing moves the cursor back before it; no blanks before it can give way to a cursor "
            "move: room 36 needed here, 2 given (and for 4 other callers)\n");
}

// Callers alike one after another (records never filled in, say) are checked
// once, but each is counted.
TEST(Checks, CallersAlikeAreEachCounted) {
  BbsDirectory bbs;
  const UserRecord long_name = Caller("The Most Extraordinarily Long Handle", "");
  bbs.WriteUsers({NumberedUser(0), long_name, long_name, long_name, Caller("Night Owl", ""), long_name});
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  const ProgramRun run = Check(bbs, {"box.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "box.ans:1:1: @N is cut for caller 1 (The Most Extraordinarily Long Handle): room 36 needed here, 12 "
            "given (and for 4 other callers)\n");
}

// A template with more problems than a SysOp can read: the first 1000 in
// the template, then one line that says there are more.
TEST(Checks, ListsTheFirstThousandProblems) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  std::string rows;
  for (int i = 0; i < 1200; ++i) rows += "@N|\r\n";
  bbs.WriteTemplate(rows, "many.ans");
  const ProgramRun run = Check(bbs, {"many.ans", "3"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(std::count(run.Console.begin(), run.Console.end(), '\n'), 1001);
  EXPECT_TRUE(run.Console.starts_with("many.ans:1:3: \"|\" moves 34 columns right")) << run.Console.substr(0, 200);
  EXPECT_NE(run.Console.find("\nmany.ans:1000:3: \"|\" moves 34 columns right"), std::string::npos);
  EXPECT_TRUE(run.Console.ends_with("\nmany.ans: more problems than these, not listed: mend these first\n"));
}

// A backspace in the caller's data draws the value over its own cells: that
// does not cut it, and the room is counted from its first cell.
TEST(Checks, ValueDrawnOverItsOwnCells) {
  BbsDirectory bbs;
  bbs.WriteUsers({NumberedUser(0), Caller("AB\bCD", "")});
  bbs.WriteTemplate(ExpandArt("@N{ESC}[2C|"), "own.ans");
  const ProgramRun run = Check(bbs, {"own.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 1);
  // The value is 5 bytes but 3 cells wide: undoing a shift of 3 overshoots.
  EXPECT_EQ(run.Console,
            "own.ans:1:1: @N is cut for caller 1 (AB\u25d8CD): room 3 needed here, 2 given\n"
            "own.ans:1:5: \"|\" moves 2 columns left for caller 1 (AB\u25d8CD): the shift of 3 that @N at 1:1 makes is "
            "undone at ESC[2C\n");
}

// A caller whose data erases the rest of its row: art drawn later on the
// blanks it leaves is counted from the value's own cells on.
TEST(Checks, ValueWhoseDataErases) {
  BbsDirectory bbs;
  bbs.WriteUsers({NumberedUser(0), Caller("ABCD\x1b[K", "")});
  bbs.WriteTemplate(ExpandArt("@N{ESC}[6C|"), "erase.ans");
  const ProgramRun run = Check(bbs, {"erase.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(
      run.Console.starts_with("erase.ans:1:1: @N is cut for caller 1 (ABCD\u2190[K): room 4 needed here, 6 "
                              "given\n"))
      << run.Console;
}

// A record whose length byte says more than its field holds is named as
// damaged: its value is what zantobel would show, so its problems count.
TEST(Checks, DamagedRecordsAreNamed) {
  BbsDirectory bbs;
  UserRecord rome = Caller("Night Owl", "");
  PutShortString(rome.Bytes, kUserFieldC, "Rome");  // @C
  UserRecord damaged = Caller("Twelve Chars", "");
  PutShortString(damaged.Bytes, kUserFieldC, "Oslo");
  damaged.Bytes[kUserFieldC] = 200;
  bbs.WriteUsers({NumberedUser(0), rome, damaged});
  bbs.WriteTemplate(ExpandArt("@C{ESC}[30C|"), "city.ans");
  const ProgramRun run = Check(bbs, {"city.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(run.Console.starts_with(
      "note: caller 2 (Twelve Chars; damaged record): the record is damaged: @C's field (offset 105) has length byte "
      "200, more than the 30 characters it holds; zantobel shows that caller what this check shows\n"
      "city.ans:1:1: @C is cut for caller 2 (Twelve Chars; damaged record): room 40 needed here, 32 given\n"))
      << run.Console;
  // Named on the command line, it is named so too.
  EXPECT_TRUE(Check(bbs, {"city.ans", "2"}).Console.starts_with("note: caller 2 (Twelve Chars; damaged record)"));
}

// The user file is walked from record 1 up to the number given, that one included.
TEST(Checks, CallerRecordsUpToTheLast) {
  BbsDirectory bbs;
  bbs.WriteUsers({NumberedUser(0), NumberedUser(1), NumberedUser(2), NumberedUser(3), NumberedUser(4)});
  std::vector<std::uint64_t> numbers;
  const auto visit = [](void* context, std::uint64_t number, const UserRecord&) {
    static_cast<std::vector<std::uint64_t>*>(context)->push_back(number);
  };
  EXPECT_EQ(ForEachCallerRecord(bbs.Dir.Path("DATA/"), 3, visit, &numbers), 0);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3}));
  numbers.clear();
  EXPECT_EQ(ForEachCallerRecord(bbs.Dir.Path("DATA/"), 100, visit, &numbers), 0);
  EXPECT_EQ(numbers, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

// --fix writes the template with every fix made to OUT, whole, and checks
// OUT; only the callers checked count, and the template itself is never OUT.
TEST(Checks, FixWritesTheMendedTemplate) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  const std::string box = ExpandArt("{ESC}[2J║ @N          ║{EOF}SAUCE00 @N  ║");
  bbs.WriteTemplate(box, "box.ans");
  bbs.WriteTemplate(std::string(5000, 'x'), "out.ans");  // replaced whole
  ProgramRun run = Check(bbs, {"--fix", "out.ans", "box.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "box.ans:1:5: fixed: put ESC[10C in place of the 10 blanks at 1:5 to 1:14\n"
            "out.ans:1:3: @N is cut for caller 3 (The Most Extraordinarily Long Handle): room 36 needed here, 12 given "
            "(and for 1 other caller)\n");
  EXPECT_EQ(bbs.Dir.Read("out.ans"), ExpandArt("{ESC}[2J║ @N{ESC}[10C║{EOF}SAUCE00 @N  ║"));
  EXPECT_EQ(bbs.Dir.Read("box.ans"), box);
  // For caller 1 alone it passes.
  run = Check(bbs, {"box.ans", "1", "--fix", "out.ans"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_TRUE(run.Console.ends_with("\nout.ans: aligned for 1 caller\n")) << run.Console;

  // A caller whose value is as wide as its code needs no fix, so none is made.
  bbs.WriteUsers({NumberedUser(0), Caller("Al", ""), Caller("Night Owl", "")});
  bbs.WriteTemplate(ExpandArt("{ESC}[2J@N {ESC}[1;40H║{CRLF}Calls here{ESC}[5C|"), "placed.ans");
  run = Check(bbs, {"--fix", "out.ans", "placed.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "out.ans: aligned for 1 caller\n");
  EXPECT_EQ(bbs.Dir.Read("out.ans"), bbs.Dir.Read("placed.ans"));
  run = Check(bbs, {"--fix", "out.ans", "placed.ans", "2"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "placed.ans:1:4: fixed: put ESC[01C before ESC[1;40H at 1:4\nout.ans: aligned for 1 caller\n");

  // Never the template, by any name; a file that cannot be written is reported.
  ASSERT_EQ(link(bbs.Dir.Path("box.ans").c_str(), bbs.Dir.Path("linked.ans").c_str()), 0);
  for (const char* same : {"box.ans", "BOX.ANS", "./box.ans", "linked.ans"}) {
    SCOPED_TRACE(same);
    run = Check(bbs, {"--fix", same, "box.ans"});
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Console, "zantobel-check: " + std::string(same) +
                               " is the template itself: --fix writes the mended template to another file\n");
    EXPECT_EQ(bbs.Dir.Read("box.ans"), box);
  }
  run = Check(bbs, {"--fix", "NOWHERE/out.ans", "box.ans"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console,
            "zantobel-check: NOWHERE/out.ans: cannot be written: Runtime error 003 at WriteFixedTemplate.\n");
}

constexpr char kUsage[] = "usage: zantobel-check [--strict] [--show USER | --fix OUT] TEMPLATE [USER ...]\n";

TEST(Checks, ChecksThatCannotBeMade) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate("@N", "info.ans");
  const std::string usage = kUsage;
  const struct {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Message;
  } cases[] = {
      {"no template", {}, usage},
      {"only options", {"--strict"}, usage},
      {"--show without a user", {"info.ans", "--show"}, "zantobel-check: --show needs a user\n" + usage},
      {"--fix without a file", {"info.ans", "--fix"}, "zantobel-check: --fix needs the file to write\n" + usage},
      {"an unknown option", {"--fast", "info.ans"}, "zantobel-check: unknown option --fast\n" + usage},
      {"an unknown option after the template", {"info.ans", "-x"}, "zantobel-check: unknown option -x\n" + usage},
      {"an option that takes no value",
       {"--strict=yes", "info.ans"},
       "zantobel-check: --strict takes no value\n" + usage},
      {"a word more than --show checks",
       {"--show", "1", "info.ans", "2"},
       "zantobel-check: --show checks one caller alone: 2 is one too many\n" + usage},
      {"--show twice", {"--show", "1", "--show=2", "info.ans"}, "zantobel-check: --show is given twice\n" + usage},
      {"--fix with --show",
       {"--fix", "out.ans", "--show", "1", "info.ans"},
       "zantobel-check: --fix and --show cannot be used together\n" + usage},
      {"a missing template", {"missing.ans"}, "zantobel-check: Invalid input file.\n"},
      {"a user number that is not one", {"info.ans", "abc"}, "zantobel-check: not a user number: abc\n"},
      {"user 0", {"info.ans", "0"}, "zantobel-check: not a user number: 0\n"},
      {"a user past the user file", {"info.ans", "4"}, "zantobel-check: Invalid user number: 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ProgramRun run = Check(bbs, c.Arguments);
    EXPECT_EQ(run.ExitStatus, 2);
    EXPECT_EQ(run.Console, c.Message);
  }

  std::remove(bbs.Dir.Path("DATA/USER.LST").c_str());
  ProgramRun run = Check(bbs, {"info.ans"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console, "zantobel-check: Runtime error 002 at LoadCallerRecord.\n");
  std::remove(bbs.Dir.Path("status.dat").c_str());
  run = Check(bbs, {"info.ans"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console, "zantobel-check: Could not find STATUS.DAT in current directory.\n");
}

// --help and --version answer on standard output with exit status 0, as a
// Unix tool does; options count wherever they stand, "--" ends them.
TEST(Checks, CommandLineAsAUnixTool) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  RunOptions stdout_only;
  stdout_only.Binary = CHECK_BINARY;
  ProgramRun run = bbs.Run({"--help"}, stdout_only);
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_TRUE(run.Console.starts_with(kUsage)) << run.Console;
  for (const char* option : {"--strict", "--show USER", "--fix OUT", "--help", "--version"}) {
    EXPECT_NE(run.Console.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  }
  run = bbs.Run({"box.ans", "--version", "1"}, stdout_only);
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_TRUE(run.Console.starts_with("zantobel-check (ZANTOBEL) 1.30\nCopyright 2026 The ZANTOBEL developers\n"))
      << run.Console;

  // An option after the template is an option, not a user.
  const std::string strict_report = Check(bbs, {"--strict", "box.ans", "3"}).Console;
  EXPECT_NE(strict_report, "");
  run = Check(bbs, {"box.ans", "3", "--strict"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console, strict_report);
  run = Check(bbs, {"box.ans", "--show=1"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_TRUE(run.Console.ends_with("box.ans: aligned for caller 1 (Night Owl)\n")) << run.Console;
  // After "--" a word that starts with "-" is a file.
  bbs.WriteTemplate("plain", "-dash.ans");
  run = Check(bbs, {"--", "-dash.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "-dash.ans: aligned for 1 caller\n");
}

// A template whose own drawing goes below the rows the check follows is
// refused, not passed: the same border moved is a problem one row higher.
TEST(Checks, TemplateTooTallToCheck) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("{ESC}[9999;1H@N|"), "deep.ans");
  ProgramRun run = Check(bbs, {"deep.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(run.Console.starts_with("deep.ans:9999:3: \"|\" moves 7 columns right")) << run.Console;
  bbs.WriteTemplate(ExpandArt("{ESC}[10000;1H@N|"), "deep.ans");
  run = Check(bbs, {"deep.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console,
            "zantobel-check: deep.ans: too tall to check: its art reaches row 10000, and the check follows 9999 "
            "rows\n");
  // Line ends alone draw nothing: a template of 16 MiB of them is checked.
  std::string line_ends;
  while (line_ends.size() < (16 << 20)) line_ends += "\r\n";
  bbs.WriteTemplate(line_ends, "ends.ans");
  run = Check(bbs, {"ends.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "ends.ans: aligned for 1 caller\n");
  // Art after one line end fewer, still within 16 MiB, is too tall.
  bbs.WriteTemplate(line_ends.substr(0, line_ends.size() - 2) + "x", "ends.ans");
  run = Check(bbs, {"ends.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console,
            "zantobel-check: ends.ans: too tall to check: its art reaches row 8388608, and the check follows 9999 "
            "rows\n");
  // A template over 16 MiB is refused whole.
  line_ends += "\r\n";
  bbs.WriteTemplate(line_ends, "large.ans");
  run = Check(bbs, {"large.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 2);
  EXPECT_EQ(run.Console, "zantobel-check: large.ans: cannot be read, or larger than 16 MiB\n");
}

// A TAB moves the caller's cursor to the next stop of eight columns: a
// value that ends before the stop moves nothing after the TAB.
TEST(Checks, TabsMoveToTheNextStop) {
  BbsDirectory bbs;
  UserRecord short_name = Caller("Bob", "");
  PutShortString(short_name.Bytes, kUserFieldC, "Rome");  // @C
  UserRecord long_name = Caller("Christopher", "");
  bbs.WriteUsers({NumberedUser(0), short_name, long_name});
  bbs.WriteTemplate(ExpandArt("Name:{x09}@N{x09}City:{x09}@C{x09}|{CRLF}"), "tabs.ans");
  ProgramRun run = Check(bbs, {"tabs.ans", "1"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "tabs.ans: aligned for 1 caller\n");
  // "Christopher" ends past the stop at column 17: "City:" goes to the next, 8 columns right.
  run = Check(bbs, {"tabs.ans", "2"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(run.Console.starts_with("tabs.ans:1:17: \"C\" moves 8 columns right for caller 2 (Christopher)"))
      << run.Console;
}

TEST(Checks, FindsTheBoardsFilesAsTheProgramDoes) {
  // A real board's layout: status.dat names C:\TG\DATA\ from the BBS directory dosc/TG.
  TempDir dir;
  for (const char* name : {"dosc", "dosc/TG", "dosc/TG/DATA", "dosc/TG/AFILES"}) dir.MakeDirectory(name);
  dir.Write("dosc/TG/status.dat", StatusFileBytes("C:\\TG\\DATA\\", "C:\\TG\\AFILES\\"));
  dir.Write("dosc/TG/DATA/USER.LST", UserFileBytes({NumberedUser(0), Caller("Night Owl", "")}));
  dir.Write("dosc/TG/INFO.ANS", "@N|");
  RunOptions options;
  options.Binary = CHECK_BINARY;
  const ProgramRun run = RunProgram(dir.Path("dosc/TG"), {"c:info.ans", "1"}, options);
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_EQ(run.Console,
            "c:info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N at 1:1 is 9 wide and "
            "nothing moves the cursor back before it; no blanks before it can give way to a cursor move: room 9 "
            "needed here, 2 given\n");
}

constexpr char kLegend[] =
    "legend: \x1b[0;7;37;40mproblem\x1b[0m in reverse video, \x1b[0;37;40;4mnote\x1b[0m (text that flows with its "
    "value) underlined\n";

// --show draws the caller's screen: the cells of a problem in reverse video
// (art in the wrong place, a code the caller sees unreplaced), those of a
// note underlined (text that flows with its value), nothing else marked;
// then the legend and that caller's lines.
TEST(Checks, ShowsTheCallersScreenWithItsProblemsMarked) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("{ESC}[1;33m@N|{CRLF}"), "info.ans");
  ProgramRun run = Check(bbs, {"--show", "1", "info.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  // Bold yellow on black; the misplaced "|" in reverse video. Only caller 1's problems are listed.
  EXPECT_EQ(run.Console, "\x1b[0;1;33;40mNight Owl\x1b[0;1;7;33;40m|\x1b[0m\n" + std::string(kLegend) +
                             "info.ans:1:3: \"|\" moves 7 columns right for caller 1 (Night Owl): @N at 1:1 is 9 wide "
                             "and nothing moves the cursor back before it; no blanks before it can give way to a "
                             "cursor move: room 9 needed here, 2 given\n");
  bbs.WriteTemplate(ExpandArt("Hi @N, welcome{CRLF}{ESC}[s@P"), "marks.ans");
  run = Check(bbs, {"--show", "1", "marks.ans"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(
      run.Console.starts_with("\x1b[0;37;40mHi Night Owl\x1b[0;37;40;4m,\x1b[0;37;40m \x1b[0;37;40;4mwelcome\x1b[0m\n"
                              "\x1b[0;7;37;40m@P\x1b[0m\n" +
                              std::string(kLegend) + "note: marks.ans:1:6: \",\" moves 7 columns right"))
      << run.Console;
  EXPECT_NE(run.Console.find("\nmarks.ans:2:1: @P is not replaced for caller 1 (Night Owl)"), std::string::npos);
  // The caller whose value fits: the screen and the one line that says so.
  bbs.WriteTemplate(ExpandArt("@N{ESC}[10C|"), "box.ans");
  run = Check(bbs, {"--show", "1", "box.ans"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "\x1b[0;37;40mNight Owl" + std::string(3, ' ') + "|\x1b[0m\n" + std::string(kLegend) +
                             "box.ans: aligned for caller 1 (Night Owl)\n");
}

// Only the last page is shown: what an ESC[2J cleared is gone.
TEST(Checks, ShowsTheLastPage) {
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  bbs.WriteTemplate(ExpandArt("first page{ESC}[2Jsecond"), "pages.ans");
  const ProgramRun run = Check(bbs, {"--show", "narrowest", "pages.ans"});
  EXPECT_EQ(run.ExitStatus, 0);
  EXPECT_EQ(run.Console, "\x1b[0;37;40msecond\x1b[0m\n" + std::string(kLegend) +
                             "pages.ans: aligned for the narrowest made-up caller\n");
}

// Memory that runs out is a check that cannot be made, never a crash.
TEST(Checks, MemoryThatRunsOutIsReported) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no limit can be swept";
#endif
  BbsDirectory bbs;
  WriteCheckedCallers(bbs);
  // 8 MiB of pages, each as tall as the check follows, every row full.
  std::string page;
  for (int row = 0; row < kMaxScreenRows; ++row) page += std::string(79, 'x') + "\r\n";
  std::string big;
  while (big.size() < (8 << 20)) big += "\x1b[2J" + page;
  bbs.WriteTemplate(big, "big.ans");
  int checked = 0, reported = 0;
  for (rlim_t limit = 8 << 20; limit <= 160 << 20; limit += 8 << 20) {
    SCOPED_TRACE(limit);
    RunOptions options;
    options.Binary = CHECK_BINARY;
    options.StderrToConsole = true;
    options.AddressSpaceLimit = limit;
    const ProgramRun run = bbs.Run({"big.ans", "1"}, options);
    ASSERT_EQ(run.Signal, 0) << run.Console;
    if (run.ExitStatus == 0) {
      ++checked;
      EXPECT_EQ(run.Console, "big.ans: aligned for 1 caller\n");
    } else {
      ++reported;
      EXPECT_EQ(run.ExitStatus, 2);
      EXPECT_EQ(run.Console, "zantobel-check: out of memory: the check needs more than this system gives it\n");
    }
  }
  EXPECT_GT(checked, 0);
  EXPECT_GT(reported, 0);
}

}  // namespace
}  // namespace zantobel::test
