// The whole run after the self-check, in a temporary BBS directory built
// from the input: status.dat, user.lst, the template and the arguments.
#include <dirent.h>
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bbs/status_file.h"
#include "bbs/user_record.h"
#include "bbs_fixture.h"
#include "main/command_line.h"
#include "main/run_sequence.h"

namespace {

using namespace zantobel;

// The directory is made once per process, on the first call, and each later input gets the same
// path. mkdtemp writes the final name over the X's in place, so the pattern must be a modifiable
// string.
const std::string& BbsDirectory() {
  static const std::string directory = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zantobel-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return directory;
}

void Write(const std::string& name, const std::string& bytes) { WriteFileBytes(name, ToBytes(bytes)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The run works in the current directory; libFuzzer's own paths are relative to the old one.
  const std::string& directory = BbsDirectory();
  // A descriptor rather than a path, so the fchdir at the end can return to wherever the process
  // stood before.
  const int previous_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (previous_directory < 0 || chdir(directory.c_str()) != 0) std::abort();
  std::error_code ignored;
  // What the previous input left behind goes first, so that a result depends on this input alone
  // and can be reproduced from it.
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove_all(entry, ignored);
  mkdir("DATA", 0755);
  mkdir("AFILES", 0755);

  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    const Bytes status = StatusFileBytes("DATA\\", "afiles\\");
    Write(input.ConsumeBool() ? "STATUS.DAT" : "status.dat", std::string(status.begin(), status.end()));
  } else {
    // Up to 16 bytes more than one record, so short, exact and overlong files can all occur.
    Write("status.dat", input.ConsumeRandomLengthString(kStatusRecordSize + 16));
  }
  const int records = input.ConsumeIntegralInRange(0, 3);
  std::string users;
  for (int i = 0; i < records; ++i) {
    std::string record = input.ConsumeBytesAsString(kUserRecordSize);
    // Only the last record may stay short. With 3 records and 3000 bytes left, the first takes
    // 2089, the second takes 911 and is padded to 2089, and the third is empty: 4178 bytes, two
    // whole records.
    if (i + 1 < records) record.resize(kUserRecordSize, '\0');
    users += record;
  }
  Write("DATA/user.lst", users);
  Write("info.ans", input.ConsumeRandomLengthString(1 << 16));
  // Half of the runs may meet an existing file in the output's place.
  if (input.ConsumeBool()) Write("AFILES/out.ans", "previous");

  const std::string number = input.ConsumeRandomLengthString(12);
  // Besides an exact name, these offer one in other case, a missing file, a directory and an empty
  // name.
  const char* const kInputs[] = {"info.ans", "INFO.ANS", "missing.ans", "DATA", ""};
  const char* const kOutputs[] = {"out.ans", "OUT.ANS", "sub\\out.ans", "", "..\\afiles\\x"};
  const std::string switches = input.ConsumeRandomLengthString(4);
  const std::string_view arguments[] = {number, input.PickValueInArray(kInputs), input.PickValueInArray(kOutputs),
                                        switches};

  Console console;
  // The run's screen output is discarded instead of mixing with the fuzzer's own.
  console.Screen.Output = FileHandle{open("/dev/null", O_WRONLY | O_CLOEXEC)};
  const int status = RunAfterSelfCheck(SplitDosWords(arguments), console);
  close(console.Screen.Output.Number);

  // An orderly stop or a DOS error number, and never a temporary file left behind.
  if (status != 0 && status != 2 && status != 3 && status != 5 && status != 100 && status != 101) std::abort();
  // The relative path needs the BBS directory to be current still, so this comes before the return
  // to the old one.
  for (const auto& entry : std::filesystem::directory_iterator("AFILES")) {
    if (entry.path().filename().string().rfind(".zantobel-", 0) == 0) std::abort();
  }
  if (fchdir(previous_directory) != 0) std::abort();
  close(previous_directory);
  return 0;
}
