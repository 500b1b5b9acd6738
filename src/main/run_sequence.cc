#include "main/run_sequence.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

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

constexpr const char* kProgramFile = "/proc/self/exe";

// "Runtime error 101 at ConvertTemplate." on standard output, outside the
// colour console. Returns the exit status, the error number.
int ReportFatalIoError(Console& console, const IoError& error) {
  FlushConsole(console);
  char line[96];
  const int length = std::snprintf(line, sizeof line, "Runtime error %03d at %s.\r\n", error.number, error.location);
  if (length > 0) console.pending.assign(line, static_cast<std::size_t>(length));
  FlushConsole(console);
  return error.number;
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
  if (!ProgramFileIsIntact(kProgramFile)) {
    ShowErrorLine(console, "The ZANTOBEL program file has been corrupted. Please install it again.");
    return 0;
  }
  return RunAfterSelfCheck(arguments, console);
}

int RunAfterSelfCheck(std::span<const std::string_view> arguments, Console& console) {
  ShowBanner(console);
  FlushConsole(console);

  RunState state;
  if (std::optional<std::string> stop = ParseCommandLine(arguments, state.Arguments)) {
    return StopWithUsage(console, *stop);
  }

  IoError error;
  switch (ReadStatusFile(state.Paths, error)) {
    case StatusFileResult::kRead:
      break;
    case StatusFileResult::kNotFound:
      ShowErrorLine(console, "Could not find STATUS.DAT in current directory.");
      return 0;
    case StatusFileResult::kFailed:
      return ReportFatalIoError(console, error);
  }

  switch (LoadCallerRecord(state.Arguments.UserNumber, state.Paths.DataPath, state.CallerRecord, error)) {
    case CallerRecordResult::kLoaded:
      break;
    case CallerRecordResult::kInvalidUserNumber:
      return StopWithUsage(console, "Invalid user number");
    case CallerRecordResult::kFailed:
      return ReportFatalIoError(console, error);
  }

  const ConversionSwitches switches{state.Arguments.NoAbortSwitch, state.Arguments.PauseSwitch};
  error =
      ConvertTemplate(state.Arguments.InputAnsiFilename, state.Paths.AfilesPath + state.Arguments.OutputAnsiFilename,
                      switches, RenderCodes(state.CallerRecord));
  if (error.number != 0) return ReportFatalIoError(console, error);
  return 0;
}

void RunSequence(std::span<const std::string_view> arguments) {
  // A file-size limit or a closed console must end in a report, not a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  Console console;
  const int status = RunSteps(arguments, console);
  FlushConsole(console);
  std::exit(status);
}

}  // namespace zantobel
