// zantobel-check: will this template stay aligned for every caller on the board?
//
//   zantobel-check [--strict] [--show USER | --fix OUT] TEMPLATE [USER ...]
//
// Run in the BBS directory, like zantobel. Exit status 0 when every caller
// checked keeps all art in place, has no value cut and sees no code
// unreplaced, 1 when there are problems, 2 when the check cannot be made.
#include <algorithm>
#include <bitset>
#include <cstdio>
#include <iterator>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bbs/record_fields.h"
#include "bbs/status_file.h"
#include "bbs/user_file.h"
#include "check/template_check.h"
#include "console/cp437.h"
#include "console/version.h"
#include "main/command_line.h"
#include "platform/dos_file.h"
#include "platform/file_io.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

constexpr int kProblemsFound = 1;
constexpr int kCannotCheck = 2;
// A BBS screen is a few kilobytes; the checker keeps the template in memory.
constexpr std::size_t kLargestTemplate = 16 << 20;
// The report lists at most this many problems, the first in the template.
constexpr std::size_t kMostLines = 1000;

struct Arguments {
  std::string Template;
  std::vector<std::string> Users;
  std::optional<std::string> Show;
  std::optional<std::string> FixOutput;  // --fix: where the mended template goes
  bool Strict = false;
};

constexpr char kUsage[] = "usage: zantobel-check [--strict] [--show USER | --fix OUT] TEMPLATE [USER ...]\n";

int CannotCheck(const std::string& message) {
  std::fprintf(stderr, "zantobel-check: %s\n", message.c_str());
  return kCannotCheck;
}

// A wrong command line: what is wrong with it, then how it goes.
void Usage(const std::string& message) {
  if (!message.empty()) std::fprintf(stderr, "zantobel-check: %s\n", message.c_str());
  std::fputs(kUsage, stderr);
}

void PrintHelp() {
  std::fputs(kUsage, stdout);
  std::fputs(
      "Checks that TEMPLATE stays aligned when zantobel fills it in: for the callers\n"
      "given, or for every caller in user.lst and the widest and narrowest made-up\n"
      "callers. Run it in the BBS directory.\n"
      "\n"
      "  --strict     take text that follows a value in a sentence for art too\n"
      "  --show USER  check that caller alone, and draw its screen with what fails marked\n"
      "  --fix OUT    write TEMPLATE with every fix the report offers applied to OUT,\n"
      "               then check OUT\n"
      "  --help       show this help and exit\n"
      "  --version    show the version and exit\n"
      "\n"
      "USER is a user number, or widest or narrowest for the made-up callers.\n"
      "Exit status: 0 aligned, 1 problems found, 2 the check cannot be made.\n",
      stdout);
}

void PrintVersion() {
  const std::string_view date = kReleaseDate;
  std::printf("zantobel-check (ZANTOBEL) %s\n", kVersion);
  std::printf("Copyright %.*s The ZANTOBEL developers\n", 4, date.substr(date.size() - 4).data());
  std::fputs(
      "License MIT: see the LICENSE file that comes with ZANTOBEL.\n"
      "This is free software: you are free to change and redistribute it.\n"
      "There is NO WARRANTY, to the extent permitted by law.\n",
      stdout);
}

std::string RuntimeError(int number, const char* step) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.", number, step);
  return line;
}

// "caller 3 (Night Owl)", the name as UTF-8.
std::string CallerName(std::uint64_t number, const UserRecord& record) {
  std::string name = "caller " + std::to_string(number) + " (";
  for (char c : ReadShortString(record.Bytes, 0, kReplacementCapacity)) {
    AppendUtf8(name, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return name + ")";
}

bool IsMadeUp(const std::string& user) { return user == "widest" || user == "narrowest"; }

// One caller named on the command line, "widest" and "narrowest" for the made-up ones.
int LoadCaller(const std::string& user, std::string_view data_path, CheckedCaller& caller) {
  if (IsMadeUp(user)) {
    caller = {"the " + user + " caller", user == "widest" ? WidestCodes() : NarrowestCodes()};
    return 0;
  }
  // The number as zantobel reads its own: only the low 16 bits count.
  const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(ToNumber(user).value_or(0)));
  if (number == 0) return CannotCheck("not a user number: " + user);
  std::optional<UserRecord> record;
  if (int error = LoadCallerRecord(number, data_path, record))
    return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
  if (!record) return CannotCheck("Invalid user number: " + user);
  caller = {CallerName(static_cast<std::uint64_t>(number), *record), RenderCodes(*record)};
  return 0;
}

// What the command line asks for: a check (arguments set), the help or the
// version (printed here), or a wrong command line (reported here).
enum class Asked : std::uint8_t { kCheck, kDone, kWrong };

Asked Wrong(const std::string& message = "") {
  Usage(message);
  return Asked::kWrong;
}

Asked ParseArguments(int argc, char** argv, Arguments& arguments) {
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    // A user number may be written with a sign, and "-" alone names a file.
    if (options_ended || word.size() < 2 || word[0] != '-' || ToNumber(word)) {
      operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    std::optional<std::string> value;
    if (equals != std::string_view::npos) value = std::string(word.substr(equals + 1));
    if (name == "--help" || name == "--version") {
      if (value) return Wrong(std::string(name) + " takes no value");
      name == "--help" ? PrintHelp() : PrintVersion();
      return Asked::kDone;
    }
    if (name == "--strict") {
      if (value) return Wrong("--strict takes no value");
      arguments.Strict = true;
      continue;
    }
    if (name != "--show" && name != "--fix") return Wrong("unknown option " + std::string(word));
    if (!value) {
      if (i + 1 >= argc) {
        return Wrong(std::string(name) + (name == "--show" ? " needs a user" : " needs the file to write"));
      }
      value = argv[++i];
    }
    std::optional<std::string>& option = name == "--show" ? arguments.Show : arguments.FixOutput;
    if (option) return Wrong(std::string(name) + " is given twice");
    option = std::move(value);
  }
  if (operands.empty()) return Wrong();
  if (arguments.Show && arguments.FixOutput) return Wrong("--fix and --show cannot be used together");
  arguments.Template = operands[0];
  for (std::size_t k = 1; k < operands.size(); ++k) {
    if (arguments.Show) {
      return Wrong("--show checks one caller alone: " + std::string(operands[k]) + " is one too many");
    }
    arguments.Users.emplace_back(operands[k]);
  }
  return Asked::kCheck;
}

// The same problem for several callers is reported once, for the caller it
// hits hardest (the first of those), so the cause shown is the one to mend.
struct Reported {
  Problem First;
  std::size_t Caller = 0;  // the caller it was last seen for
  int OtherCallers = 0;
};

// Kind, note, origin, and which of one caller's problems with those it is.
using ProblemKey = std::tuple<ProblemKind, bool, std::uint64_t, int>;

struct Report {
  LoadedTemplate* Art = nullptr;
  CheckOptions Options;
  std::map<ProblemKey, Reported> Problems;
  bool MoreProblems = false;
  std::size_t Callers = 0;  // callers of the user file checked
  std::vector<std::string> MadeUp;
  std::optional<CallerCheck> Shown;
  std::string ShownName;
  std::vector<CellPosition> Marked;  // the shown caller's problem cells
  std::bitset<256> CodesUsed;        // every character that follows a "@" in the template
  // The caller checked last: what the template shows of it, and its problems.
  bool LastChecked = false;
  std::string LastValues;
  std::vector<Problem> LastProblems;
  int TooTallAt = -1;  // the template's drawing reaches this row, past those the check holds
};

// One caller's problems into the report, moved out of problems. Problems of
// a caller that shows the same values as the one checked before it are that
// caller's, and only counted (problems stays as it is): a line for them is
// there already, or was left out.
void AddProblems(Report& report, std::vector<Problem>& problems, bool only_count) {
  const std::size_t index = report.Callers + report.MadeUp.size();
  for (Problem& problem : problems) {
    ProblemKey key{problem.Kind, problem.Note, problem.Origin, 0};
    auto entry = report.Problems.find(key);
    while (entry != report.Problems.end() && entry->second.Caller == index) {
      ++std::get<3>(key);
      entry = report.Problems.find(key);
    }
    if (entry == report.Problems.end()) {
      if (only_count || report.Problems.size() >= kMostLines) {
        report.MoreProblems = true;
        if (only_count || key > report.Problems.rbegin()->first) continue;
        report.Problems.erase(std::prev(report.Problems.end()));
      }
      report.Problems.emplace(key, Reported{std::move(problem), index, 0});
      continue;
    }
    entry->second.Caller = index;
    ++entry->second.OtherCallers;
    if (problem.Severity > entry->second.First.Severity && !only_count) entry->second.First = std::move(problem);
  }
}

// What the template shows of a caller: the replacement of every code it holds.
std::string ValuesShown(const Report& report, const CheckedCaller& caller) {
  std::string values;
  for (std::size_t code = 0; code < caller.Codes.size(); ++code) {
    if (!report.CodesUsed[code]) continue;
    const Replacement& replacement = caller.Codes[code];
    values += static_cast<char>(replacement.Length);
    values.append(replacement.Text.begin(), replacement.Text.begin() + replacement.Length);
  }
  return values;
}

void CheckCaller(Report& report, const CheckedCaller& caller, bool made_up) {
  if (report.TooTallAt >= 0) return;  // the check cannot be made, whoever the caller
  if (made_up) {
    report.MadeUp.push_back(caller.Name);
  } else {
    ++report.Callers;
  }
  // Runs of callers alike (records never filled in, say) are checked once.
  std::string values = ValuesShown(report, caller);
  if (!report.Options.KeepScreen && report.LastChecked && values == report.LastValues) {
    AddProblems(report, report.LastProblems, true);  // only counted: they are left as they are
    return;
  }
  CallerCheck check = CheckTemplate(*report.Art, caller, report.Options);
  if (check.TooTallAt >= 0) {
    report.TooTallAt = check.TooTallAt;
    return;
  }
  if (report.Options.KeepScreen) {
    report.ShownName = caller.Name;
    for (const Problem& problem : check.Problems) {
      report.Marked.insert(report.Marked.end(), problem.ScreenCells.begin(), problem.ScreenCells.end());
    }
  }
  report.MoreProblems |= check.MoreProblems;
  report.LastChecked = true;
  report.LastValues = std::move(values);
  report.LastProblems = check.Problems;
  AddProblems(report, check.Problems, false);
  if (report.Options.KeepScreen) report.Shown = std::move(check);
}

void CheckRecord(void* context, std::uint64_t number, const UserRecord& record) {
  CheckCaller(*static_cast<Report*>(context), {CallerName(number, record), RenderCodes(record)}, false);
}

// "aligned for 100 callers and the widest and narrowest made-up callers"
std::string AlignedFor(const Report& report) {
  if (report.Shown && report.Callers == 1) return "aligned for " + report.ShownName;
  std::vector<std::string> parts;
  if (report.Callers > 0)
    parts.push_back(std::to_string(report.Callers) + (report.Callers == 1 ? " caller" : " callers"));
  if (report.MadeUp.size() == 2 && report.MadeUp[0] == "the widest caller" &&
      report.MadeUp[1] == "the narrowest caller") {
    parts.push_back("the widest and narrowest made-up callers");
  } else {
    for (const std::string& name : report.MadeUp) parts.push_back(name.substr(0, name.size() - 6) + "made-up caller");
  }
  std::string text = "aligned for ";
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return text;
}

int Check(const Arguments& arguments) {
  std::optional<StatusPaths> paths;
  if (int error = ReadStatusFile(paths)) return CannotCheck(RuntimeError(error, "ReadStatusFile"));
  if (!paths) return CannotCheck("Could not find STATUS.DAT in current directory.");

  int fd;
  std::vector<std::uint8_t> art;
  if (OpenForReading(CutFileName(arguments.Template), fd) != 0) return CannotCheck("Invalid input file.");
  const int read_error = ReadToEnd(fd, art, kLargestTemplate);
  CloseFile(fd);
  if (read_error != 0) return CannotCheck(arguments.Template + ": cannot be read, or larger than 16 MiB");

  LoadedTemplate loaded = LoadTemplate(art);
  std::vector<std::uint8_t>().swap(art);  // the reader holds the template now
  Report report;
  report.Art = &loaded;
  for (std::size_t i = 0; i + 1 < loaded.Bytes.size(); ++i) {
    if (loaded.Bytes[i] == '@') report.CodesUsed[loaded.Bytes[i + 1]] = true;
  }
  report.CodesUsed[0x1A] = true;  // a "@" at the very end takes the 0x1A the reader gives there
  report.Options.Strict = arguments.Strict;
  if (arguments.Show) {
    // Only that caller's problems, beside that caller's screen.
    CheckedCaller shown;
    if (int error = LoadCaller(*arguments.Show, paths->DataPath, shown)) return error;
    report.Options.KeepScreen = true;
    CheckCaller(report, shown, IsMadeUp(*arguments.Show));
  } else if (arguments.Users.empty()) {
    // A Telegard user number is 16 bits: records past 32767 are no callers.
    if (int error = ForEachCallerRecord(paths->DataPath, INT16_MAX, CheckRecord, &report))
      return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
    CheckCaller(report, {"the widest caller", WidestCodes()}, true);
    CheckCaller(report, {"the narrowest caller", NarrowestCodes()}, true);
  } else {
    for (const std::string& user : arguments.Users) {
      CheckedCaller caller;
      if (int error = LoadCaller(user, paths->DataPath, caller)) return error;
      CheckCaller(report, caller, IsMadeUp(user));
    }
  }

  if (report.TooTallAt >= 0) {
    return CannotCheck(arguments.Template + ": too tall to check: its art reaches row " +
                       std::to_string(report.TooTallAt + 1) + ", and the check follows " +
                       std::to_string(kMaxScreenRows) + " rows");
  }
  if (report.Shown) {
    const std::string screen = ShowScreen(report.Shown->Screen, report.Marked);
    std::fwrite(screen.data(), 1, screen.size(), stdout);
  }
  std::vector<const Reported*> lines;
  for (const auto& [key, entry] : report.Problems) lines.push_back(&entry);
  std::stable_sort(lines.begin(), lines.end(), [](const Reported* a, const Reported* b) {
    return std::tie(a->First.Page, a->First.Cell.Row, a->First.Cell.Column) <
           std::tie(b->First.Page, b->First.Cell.Row, b->First.Cell.Column);
  });
  bool faults = false;
  for (const Reported* entry : lines) {
    const Problem& problem = entry->First;
    faults |= !problem.Note;
    std::string line = std::string(problem.Note ? "note: " : "") + arguments.Template + ":" +
                       std::to_string(problem.Cell.Row + 1) + ":" + std::to_string(problem.Cell.Column + 1) + ": " +
                       (problem.Page > 0 ? "page " + std::to_string(problem.Page + 1) + ": " : "") + problem.Message;
    if (entry->OtherCallers > 0) {
      line += " (and for " + std::to_string(entry->OtherCallers) + " other caller" +
              (entry->OtherCallers == 1 ? ")" : "s)");
    }
    std::printf("%s\n", line.c_str());
  }
  if (report.MoreProblems) {
    std::printf("%s: more problems than these, not listed: mend these first\n", arguments.Template.c_str());
    faults = true;
  }
  if (!faults) std::printf("%s: %s\n", arguments.Template.c_str(), AlignedFor(report).c_str());
  return faults ? kProblemsFound : 0;
}

}  // namespace
}  // namespace zantobel

int main(int argc, char** argv) {
  zantobel::Arguments arguments;
  switch (zantobel::ParseArguments(argc, argv, arguments)) {
    case zantobel::Asked::kDone:
      return 0;
    case zantobel::Asked::kWrong:
      return zantobel::kCannotCheck;
    case zantobel::Asked::kCheck:
      break;
  }
  try {
    return zantobel::Check(arguments);
  } catch (const std::bad_alloc&) {
    return zantobel::CannotCheck("out of memory: the check needs more than this system gives it");
  }
}
