// The template checker on arbitrary template and record bytes. Input: 2089
// record bytes (short input is padded with zeros), then the template. The
// check must end, and every problem it reports must lie on the drawings.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "check/template_check.h"
#include "template/code_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zantobel;
  UserRecord record;
  const std::size_t record_bytes = std::min(size, kUserRecordSize);
  std::memcpy(record.Bytes.data(), data, record_bytes);
  const std::span<const std::uint8_t> art(data + record_bytes, size - record_bytes);
  LoadedTemplate loaded = LoadTemplate(art);
  for (const CheckedCaller& caller :
       {CheckedCaller{"caller 1", RenderCodes(record)}, CheckedCaller{"the widest caller", WidestCodes()}}) {
    // Both ways: as the report checks, and strict with the screen kept, as --show draws it.
    for (const CheckOptions options : {CheckOptions{}, CheckOptions{true, true}}) {
      const CallerCheck check = CheckTemplate(loaded, caller, options);
      if (check.Problems.size() > kMostProblems) std::abort();
      std::vector<CellPosition> marked;
      for (const Problem& problem : check.Problems) {
        if (problem.Cell.Row < 0 || problem.Cell.Row >= kMaxScreenRows || problem.Cell.Column < 0 ||
            problem.Cell.Column >= kScreenColumns || problem.Message.empty()) {
          std::abort();
        }
        marked.insert(marked.end(), problem.ScreenCells.begin(), problem.ScreenCells.end());
      }
      if (options.KeepScreen) ShowScreen(check.Screen, marked, {});
    }
  }
  return 0;
}
