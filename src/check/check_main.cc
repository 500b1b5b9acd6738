// zantobel-check: will this template stay aligned for every caller on the board?
//
//   zantobel-check [--strict] [--show USER | --fix OUT] TEMPLATE [USER ...]
//
// Run in the BBS directory, like zantobel. Exit status 0 when every caller
// checked keeps all art in place, has no value cut and sees no code
// unreplaced, 1 when there are problems, 2 when the check cannot be made.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_file.h"
#include "check/report.h"
#include "check/template_check.h"
#include "check/template_edits.h"
#include "console/screens.h"
#include "console/version.h"
#include "main/command_line.h"
#include "platform/file_io.h"
#include "platform/open_file.h"
#include "platform/output_file.h"
#include "template/code_table.h"

namespace zantobel {
namespace {

constexpr int kProblemsFound = 1;
constexpr int kCannotCheck = 2;
// A BBS screen is a few kilobytes; the checker keeps the template in memory.
constexpr std::size_t kLargestTemplate = 16 << 20;
// --fix checks the template again after each round of fixes, at most this many times.
constexpr int kMostFixRounds = 20;

struct Arguments {
  std::string Template;
  std::vector<std::string> Users;
  std::optional<std::string> Show;
  std::optional<std::string> FixOutput;  // --fix: where the mended template goes
  bool Strict = false;
};

// Under the screen --show draws: how it marks what it lists.
constexpr char kLegend[] =
    "legend: \x1b[0;7;37;40mproblem\x1b[0m in reverse video, \x1b[0;37;40;4mnote\x1b[0m (text that flows with "
    "its value) underlined\n";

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
  RuntimeErrorText text;
  return std::string(FormatRuntimeError(number, step, text));
}

bool IsMadeUp(const std::string& user) { return user == "widest" || user == "narrowest"; }

// The callers the command line names, checked into the report: "widest"
// and "narrowest" for the made-up ones, user numbers for the user file's.
int CheckNamedCallers(const std::vector<std::string>& users, std::string_view data_path, Report& report) {
  for (const std::string& user : users) {
    if (IsMadeUp(user)) {
      CheckCaller(report, {"the " + user + " caller", user == "widest" ? WidestCodes() : NarrowestCodes()}, true);
      continue;
    }
    // The number as zantobel reads its own: only the low 16 bits count.
    const auto number = static_cast<std::int16_t>(static_cast<std::uint16_t>(ToNumber(user).value_or(0)));
    if (number == 0) return CannotCheck("not a user number: " + user);
    std::optional<UserRecord> record;
    if (int error = LoadCallerRecord(number, data_path, record)) {
      return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
    }
    if (!record) return CannotCheck("Invalid user number: " + user);
    CheckRecord(&report, static_cast<std::uint64_t>(number), *record);
  }
  return 0;
}

// Every caller the command line asks for, checked into the report.
int CheckCallers(const Arguments& arguments, std::string_view data_path, Report& report) {
  if (arguments.Show) return CheckNamedCallers({*arguments.Show}, data_path, report);
  if (!arguments.Users.empty()) return CheckNamedCallers(arguments.Users, data_path, report);
  // A Telegard user number is 16 bits: records past 32767 are no callers.
  if (int error = ForEachCallerRecord(data_path, INT16_MAX, CheckRecord, &report)) {
    return CannotCheck(RuntimeError(error, "LoadCallerRecord"));
  }
  CheckCaller(report, {"the widest caller", WidestCodes()}, true);
  CheckCaller(report, {"the narrowest caller", NarrowestCodes()}, true);
  return 0;
}

int TooTall(const std::string& name, const Report& report) {
  return CannotCheck(name + ": too tall to check: its art reaches row " + std::to_string(report.TooTallAt + 1) +
                     ", and the check follows " + std::to_string(kMaxScreenRows) + " rows");
}

// Writes the mended template to name, replacing what is there whole.
int WriteFixedTemplate(const std::string& name, std::span<const std::uint8_t> bytes, FileHandle template_fd,
                       const std::string& template_name) {
  OutputFile output;
  int error = CreateOutputFile(CutFileName(name), template_fd, template_name, output);
  if (error == 0) {
    error = WriteAll(output.Fd, bytes);
    if (error != 0) {
      DiscardOutputFile(output);
    } else {
      error = CommitOutputFile(output);
    }
  }
  if (error != 0) return CannotCheck(name + ": cannot be written: " + RuntimeError(error, "WriteFixedTemplate"));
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

// Prints the report's lines for the template named name; returns the exit status.
int PrintReport(const Report& report, const std::string& name) {
  if (report.Shown) {
    const std::string screen = ShowScreen(report.Shown->Screen, report.MarkedProblems, report.MarkedNotes);
    std::fwrite(screen.data(), 1, screen.size(), stdout);
    std::fputs(kLegend, stdout);
  }
  bool faults = false;
  for (const std::string& line : ReportLines(report, name, faults)) std::printf("%s\n", line.c_str());
  return faults ? kProblemsFound : 0;
}

// --fix: the template with every fix the check offers made, checked again
// and mended further until no fix is left, written to its file; then the
// check of it.
int Fix(const Arguments& arguments, std::string_view data_path, std::vector<std::uint8_t> bytes, FileHandle fd,
        CheckOptions options) {
  const std::string& out = *arguments.FixOutput;
  std::vector<std::string> changes;  // printed once OUT is written
  for (int round = 0;; ++round) {
    std::optional<LoadedTemplate> loaded = LoadTemplate(bytes);
    std::vector<std::uint8_t>().swap(bytes);  // the reader holds the template now
    Report report = StartReport(*loaded, options);
    if (int error = CheckCallers(arguments, data_path, report)) return error;
    if (report.TooTallAt >= 0) return TooTall(arguments.Template, report);
    bytes.assign(loaded->Bytes.begin(), loaded->Bytes.end());
    // Each round mends what the one before laid bare; a fix never undoes another, so few are needed.
    if (report.Edits.empty() || round == kMostFixRounds) {
      loaded.reset();
      if (int error = WriteFixedTemplate(out, bytes, fd, arguments.Template)) return error;
      for (const std::string& change : changes) std::printf("%s\n", change.c_str());
      return PrintReport(report, out);
    }
    std::vector<TemplateEdit> edits;
    for (auto& [key, edit] : report.Edits) edits.push_back(std::move(edit));
    loaded.reset();
    for (const TemplateEdit& edit : ApplyEdits(bytes, std::move(edits))) {
      changes.push_back(arguments.Template + ":" + std::to_string(edit.Cell.Row + 1) + ":" +
                        std::to_string(edit.Cell.Column + 1) + ": " +
                        (edit.Page > 0 ? "page " + std::to_string(edit.Page + 1) + ": " : "") + "fixed: " + edit.What);
    }
  }
}

int Check(const Arguments& arguments) {
  std::optional<StatusPaths> paths;
  if (int error = ReadStatusFile(paths)) return CannotCheck(RuntimeError(error, "ReadStatusFile"));
  if (!paths) return CannotCheck("Could not find STATUS.DAT in current directory.");

  FileHandle fd;
  std::vector<std::uint8_t> art;
  if (OpenForReading(CutFileName(arguments.Template), fd) != 0) return CannotCheck("Invalid input file.");
  if (arguments.FixOutput && NamesOpenFile(CutFileName(*arguments.FixOutput), fd)) {
    (void)CloseFile(fd);  // only read
    return CannotCheck(*arguments.FixOutput +
                       " is the template itself: --fix writes the mended template to another file");
  }
  const int read_error = ReadToEnd(fd, art, kLargestTemplate);
  if (read_error != 0) {
    (void)CloseFile(fd);  // only read: the read's error is the one that counts
    return CannotCheck(arguments.Template + ": cannot be read, or larger than 16 MiB");
  }
  CheckOptions options;
  options.Strict = arguments.Strict;
  options.KeepScreen = arguments.Show.has_value();
  if (arguments.FixOutput) {
    const int status = Fix(arguments, paths->DataPath, std::move(art), fd, options);
    (void)CloseFile(fd);  // only read
    return status;
  }
  (void)CloseFile(fd);  // only read
  LoadedTemplate loaded = LoadTemplate(art);
  std::vector<std::uint8_t>().swap(art);  // the reader holds the template now
  Report report = StartReport(loaded, options);
  if (int error = CheckCallers(arguments, paths->DataPath, report)) return error;
  if (report.TooTallAt >= 0) return TooTall(arguments.Template, report);
  return PrintReport(report, arguments.Template);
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
