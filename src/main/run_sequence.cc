#include "main/run_sequence.h"

#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_file.h"
#include "console/screens.h"
#include "main/command_line.h"
#include "main/integrity.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/open_file.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "template/code_table.h"
#include "template/template_converter.h"

namespace zantobel {
namespace {

// Everything one run works with; RunAfterSelfCheck owns it and passes it down.
struct RunState {
  CommandLine Arguments;
  StatusPaths Paths;
  UserRecord CallerRecord;
};

// The step under way names a fatal report. The C++ runtime calls its new
// handler without any context, so the two things the out-of-memory report
// needs live here: that step, and the console whose pending bytes go out first.
const char* step_under_way = "RunSequence";
Console* run_console = nullptr;

int StopRun(Console& console, Stop stop) {
  ShowStop(console, stop);
  return 0;
}

int FailRun(Console& console, int error) {
  ShowRuntimeError(console, error, step_under_way);
  return error;
}

// Memory that ran out ends the run like a fatal I/O error. There is no
// unwinding: throwing needs memory too. A screen being written has no name
// yet (or a locked temporary one, which the next run removes), so the
// previous screen stays.
[[noreturn]] void ReportOutOfMemory() {
  Console fallback;
  FailRun(run_console != nullptr ? *run_console : fallback, kDosHeapOverflow);
  ExitAtOnce(kDosHeapOverflow);
}

// Converts the template into the screen AfilesPath + OutputAnsiFilename (cut
// to 79 characters), replacing any previous screen only once the new one is
// complete. Returns 0 or the DOS error number.
int ConvertTemplate(const RunState& state) {
  // Everything the conversion needs is allocated before the screen is begun.
  const ReplacementTable codes = RenderCodes(state.CallerRecord);
  TemplateReader reader = MakeReader(kNoFile);
  BufferedWriter writer = MakeWriter(kNoFile);
  const std::string screen = CutFileName(state.Paths.AfilesPath + state.Arguments.OutputAnsiFilename);

  if (int error = OpenForReading(state.Arguments.InputAnsiFilename, reader.Fd, reader.Unread)) return error;
  OutputFile output;
  int error = CreateOutputFile(screen, reader.Fd, state.Arguments.InputAnsiFilename, output);
  if (error != 0) {
    (void)CloseFile(reader.Fd);  // only read: the screen's error is the one to report
    return error;
  }
  writer.Fd = output.Fd;
  error = ConvertStream(reader, writer, codes, state.Arguments.Switches);
  const int close_error = CloseFile(reader.Fd);
  if (error == 0) error = close_error;
  if (error != 0) {
    DiscardOutputFile(output);
    return error;
  }
  return CommitOutputFile(output);
}

}  // namespace

int RunAfterSelfCheck(std::span<const std::string> words, Console& console) {
  step_under_way = "ShowBanner";
  ShowBanner(console);
  FlushConsole(console);

  RunState state;
  step_under_way = "ParseCommandLine";
  int resource_error = 0;
  const std::optional<Stop> stop = ParseCommandLine(words, state.Arguments, resource_error);
  if (resource_error != 0) return FailRun(console, resource_error);
  if (stop) return StopRun(console, *stop);

  step_under_way = "ReadStatusFile";
  std::optional<StatusPaths> paths;
  if (int error = ReadStatusFile(paths)) return FailRun(console, error);
  if (!paths) return StopRun(console, Stop::kStatusFileMissing);
  state.Paths = *paths;

  step_under_way = "LoadCallerRecord";
  std::optional<UserRecord> caller;
  if (int error = LoadCallerRecord(state.Arguments.UserNumber, state.Paths.DataPath, caller)) {
    return FailRun(console, error);
  }
  if (!caller) return StopRun(console, Stop::kInvalidUserNumber);
  state.CallerRecord = *caller;

  step_under_way = "ConvertTemplate";
  if (int error = ConvertTemplate(state)) return FailRun(console, error);
  return 0;
}

int RunSequence(std::span<char* const> argv) {
  std::set_new_handler(ReportOutOfMemory);
  PrepareProcess();
  Console console;
  run_console = &console;
  const std::vector<std::string_view> arguments(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
  const std::vector<std::string> words = SplitDosWords(arguments);
  const int status = ProgramIsIntact() ? RunAfterSelfCheck(words, console) : StopRun(console, Stop::kProgramCorrupted);
  FlushConsole(console);
  run_console = nullptr;
  return status;
}

}  // namespace zantobel
