// zantobel-check: will this template stay aligned for every caller on the board?
//
//   zantobel-check [--show USER] TEMPLATE [USER ...]
//
// Run in the BBS directory, like zantobel. Exit status 0 when every caller
// checked keeps all art in place and has no value cut, 1 when there are
// problems, 2 when the check cannot be made.
#include <algorithm>
#include <cstdio>
#include <map>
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
#include "main/command_line.h"
#include "platform/dos_file.h"
#include "platform/file_io.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

constexpr int kProblemsFound = 1;
constexpr int kCannotCheck = 2;
// A BBS screen is a few kilobytes; the checker keeps the template and both drawings in memory.
constexpr std::size_t kLargestTemplate = 16 << 20;

struct Arguments {
  std::string Template;
  std::vector<std::string> Users;
  std::optional<std::string> Show;
};

int CannotCheck(const std::string& message) {
  std::fprintf(stderr, "zantobel-check: %s\n", message.c_str());
  return kCannotCheck;
}

int Usage() {
  std::fprintf(stderr, "usage: zantobel-check [--show USER] TEMPLATE [USER ...]\n");
  return kCannotCheck;
}

std::string RuntimeError(int number, const char* step) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %s.", number, step);
  return line;
}

// "caller 3 (Night Owl)", the name as UTF-8.
std::string CallerName(int number, const UserRecord& record) {
  std::string name = "caller " + std::to_string(number) + " (";
  for (char c : ReadShortString(record.Bytes, 0, kReplacementCapacity)) {
    AppendUtf8(name, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  }
  return name + ")";
}

// One caller named on the command line, "widest" and "narrowest" for the made-up ones.
int LoadCaller(const std::string& user, std::string_view data_path, CheckedCaller& caller) {
  if (user == "widest" || user == "narrowest") {
    caller = {"the " + user + " caller", user == "widest" ? WidestCodes() : NarrowestCodes()};
    return 0;
  }
  // The number as zantobel reads its own: only the low 16 bits count.
  const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(ToNumber(user).value_or(0)));
  if (number == 0) return CannotCheck("Invalid user number #0: " + user);
  std::optional<UserRecord> record;
  if (int error = LoadCallerRecord(number, data_path, record))
    return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
  if (!record) return CannotCheck("Invalid user number: " + user);
  caller = {CallerName(number, *record), RenderCodes(*record)};
  return 0;
}

// Every caller of the user file, then the two made-up ones.
int LoadEveryCaller(std::string_view data_path, std::vector<CheckedCaller>& callers) {
  std::vector<UserRecord> records;
  if (int error = LoadEveryCallerRecord(data_path, records))
    return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
  // A Telegard user number is 16 bits: records past 32767 are no callers.
  for (std::size_t i = 0; i < records.size() && i < INT16_MAX; ++i) {
    callers.push_back({CallerName(static_cast<int>(i) + 1, records[i]), RenderCodes(records[i])});
  }
  callers.push_back({"the widest caller", WidestCodes()});
  callers.push_back({"the narrowest caller", NarrowestCodes()});
  return 0;
}

std::optional<Arguments> ParseArguments(int argc, char** argv) {
  Arguments arguments;
  int i = 1;
  if (i < argc && std::string_view(argv[i]) == "--show") {
    if (i + 1 >= argc) return std::nullopt;
    arguments.Show = argv[i + 1];
    i += 2;
  }
  if (i >= argc || argv[i][0] == '-') return std::nullopt;
  arguments.Template = argv[i++];
  for (; i < argc; ++i) arguments.Users.push_back(argv[i]);
  return arguments;
}

// The same problem for several callers is reported once, for the caller it
// hits hardest (the first of those), so the cause shown is the one to mend.
struct Reported {
  Problem First;
  int OtherCallers = 0;
};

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

  std::vector<CheckedCaller> callers;
  if (arguments.Users.empty()) {
    if (int error = LoadEveryCaller(paths->DataPath, callers)) return error;
  }
  for (const std::string& user : arguments.Users) {
    callers.emplace_back();
    if (int error = LoadCaller(user, paths->DataPath, callers.back())) return error;
  }
  std::optional<CheckedCaller> shown;
  if (arguments.Show) {
    shown.emplace();
    if (int error = LoadCaller(*arguments.Show, paths->DataPath, *shown)) return error;
  }

  std::map<std::tuple<int, int, ProblemKind>, Reported> reported;
  for (const CheckedCaller& caller : callers) {
    for (Problem& problem : CheckTemplate(art, caller).Problems) {
      const auto [entry, first] =
          reported.try_emplace({problem.Cell.Row, problem.Cell.Column, problem.Kind}, Reported{problem});
      if (first) continue;
      ++entry->second.OtherCallers;
      if (problem.Severity > entry->second.First.Severity) entry->second.First = std::move(problem);
    }
  }

  if (shown) {
    const CallerCheck check = CheckTemplate(art, *shown);
    std::vector<CellPosition> marked;
    for (const Problem& problem : check.Problems) {
      marked.insert(marked.end(), problem.ScreenCells.begin(), problem.ScreenCells.end());
    }
    const std::string screen = ShowScreen(check.Screen, marked);
    std::fwrite(screen.data(), 1, screen.size(), stdout);
  }
  for (const auto& [key, entry] : reported) {
    std::string line = arguments.Template + ":" + std::to_string(entry.First.Cell.Row + 1) + ":" +
                       std::to_string(entry.First.Cell.Column + 1) + ": " + entry.First.Message;
    if (entry.OtherCallers > 0) {
      line +=
          " (and for " + std::to_string(entry.OtherCallers) + " other caller" + (entry.OtherCallers == 1 ? ")" : "s)");
    }
    std::printf("%s\n", line.c_str());
  }
  return reported.empty() ? 0 : kProblemsFound;
}

}  // namespace
}  // namespace zantobel

int main(int argc, char** argv) {
  const std::optional<zantobel::Arguments> arguments = zantobel::ParseArguments(argc, argv);
  if (!arguments) return zantobel::Usage();
  return zantobel::Check(*arguments);
}
