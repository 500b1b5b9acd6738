#include "main/run_sequence.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_file.h"
#include "console/screens.h"
#include "main/command_line.h"
#include "main/integrity.h"
#include "template/code_table.h"
#include "template/template_converter.h"

namespace zantobel {

// Everything one run works with; RunSteps owns it and passes it down.
struct RunState {
  CommandLine Arguments;
  StatusPaths Paths;
  UserRecord CallerRecord;
};

namespace {

// The C++ runtime calls its new handler without any context, so the one
// thing the out-of-memory report needs to know lives here: the step under
// way, and the console whose pending bytes go out before the report.
const char* step_under_way = "RunSequence";
Console* run_console = nullptr;

// "Runtime error 101 at ConvertTemplate." on standard output, outside the
// colour console. Returns the exit status, the error number. Allocates
// nothing, so that it can report memory that ran out.
int ReportFatalIoError(Console& console, const IoError& error) {
  FlushConsole(console);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", error.number, error.location);
  if (length > 0) WriteAll(console.fd, line, static_cast<std::size_t>(length));
  return error.number;
}

// Memory that ran out ends the run like a fatal I/O error. There is no
// unwinding: throwing needs memory too. A screen being written has no name
// yet (or a locked temporary one, which the next run removes), so the
// previous screen stays.
[[noreturn]] void ReportOutOfMemory() {
  Console fallback;
  ReportFatalIoError(run_console != nullptr ? *run_console : fallback, IoError{kDosHeapOverflow, step_under_way});
  _exit(kDosHeapOverflow);
}

}  // namespace

int StopWithUsage(Console& console, std::string_view message) {
  ShowUsage(console);
  WriteText(console, message);
  WriteLineEnd(console);
  RestoreNormalColour(console);
  return 0;
}

int RunSteps(std::span<const std::string_view> arguments, Console& console) {
  step_under_way = "RunSequence";
  if (!ProgramIsIntact()) {
    ShowErrorLine(console, "The ZANTOBEL program file has been corrupted. Please install it again.");
    return 0;
  }
  return RunAfterSelfCheck(arguments, console);
}

int RunAfterSelfCheck(std::span<const std::string_view> arguments, Console& console) {
  step_under_way = "ShowBanner";
  ShowBanner(console);
  FlushConsole(console);

  RunState state;
  step_under_way = "ParseCommandLine";
  if (std::optional<std::string> stop = ParseCommandLine(arguments, state.Arguments)) {
    return StopWithUsage(console, *stop);
  }

  IoError error;
  step_under_way = "ReadStatusFile";
  switch (ReadStatusFile(state.Paths, error)) {
    case StatusFileResult::kRead:
      break;
    case StatusFileResult::kNotFound:
      ShowErrorLine(console, "Could not find STATUS.DAT in current directory.");
      return 0;
    case StatusFileResult::kFailed:
      return ReportFatalIoError(console, error);
  }

  step_under_way = "LoadCallerRecord";
  switch (LoadCallerRecord(state.Arguments.UserNumber, state.Paths.DataPath, state.CallerRecord, error)) {
    case CallerRecordResult::kLoaded:
      break;
    case CallerRecordResult::kInvalidUserNumber:
      return StopWithUsage(console, "Invalid user number");
    case CallerRecordResult::kFailed:
      return ReportFatalIoError(console, error);
  }

  step_under_way = "ConvertTemplate";
  const ConversionSwitches switches{state.Arguments.NoAbortSwitch, state.Arguments.PauseSwitch};
  error =
      ConvertTemplate(state.Arguments.InputAnsiFilename, state.Paths.AfilesPath + state.Arguments.OutputAnsiFilename,
                      switches, RenderCodes(state.CallerRecord));
  if (error.number != 0) return ReportFatalIoError(console, error);
  return 0;
}

void RunSequence(std::span<char* const> argv) {
  // Memory that runs out, a file-size limit or a closed console must end in
  // a report, not a signal.
  std::set_new_handler(ReportOutOfMemory);
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  Console console;
  run_console = &console;
  const std::vector<std::string_view> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  const std::vector<std::string> words = SplitDosWords(arguments);
  const std::vector<std::string_view> word_views(words.begin(), words.end());
  const int status = RunSteps(word_views, console);
  FlushConsole(console);
  std::exit(status);
}

}  // namespace zantobel
