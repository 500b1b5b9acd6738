// The template checker on arbitrary template and record bytes. Input: 2089
// record bytes (short input is padded with zeros), then the template. The
// check must end, every problem it reports must lie on the drawings, and
// the template with the fixes made must draw as the template does.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "check/drawn_pages.h"
#include "check/screen_model.h"
#include "check/template_check.h"
#include "check/template_edits.h"
#include "template/code_table.h"

namespace {

// Every page's cells that show something, as the template's own drawing has them.
std::vector<std::string> Drawing(const std::vector<std::uint8_t>& bytes) {
  using namespace zantobel;
  std::vector<std::string> pages;
  for (const std::vector<ShownCell>& cells : DrawnPages(bytes)) {
    std::string page;
    for (const ShownCell& cell : cells) {
      page += std::to_string(cell.At.Row) + ":" + std::to_string(cell.At.Column) + ColourSequence(cell.Colours) +
              static_cast<char>(cell.Byte);
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

}  // namespace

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
      std::vector<TemplateEdit> edits;
      for (const Problem& problem : check.Problems) {
        if (problem.Fix) edits.push_back(*problem.Fix);
      }
      if (!edits.empty() && check.TooTallAt < 0) {
        std::vector<std::uint8_t> fixed(loaded.Bytes.begin(), loaded.Bytes.end());
        const std::vector<std::uint8_t> template_bytes = fixed;
        ApplyEdits(fixed, edits);
        if (Drawing(fixed) != Drawing(template_bytes)) std::abort();
      }
    }
  }
  return 0;
}
