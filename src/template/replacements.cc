/*
 * Builds the default entry for each code and overwrites single entries with a text.
 */
#include "template/replacements.h"

#include <algorithm>

namespace zantobel {

void SetReplacement(Replacement& replacement, std::string_view text) {
  const std::size_t length = std::min(text.size(), kReplacementCapacity);
  std::copy_n(text.begin(), length, replacement.Text.begin());
  // Bytes past Length keep what an earlier, longer text left, so readers must stop at Length.
  replacement.Length = static_cast<std::uint8_t>(length);
}

ReplacementTable UnlistedCodes() {
  ReplacementTable table;
  for (std::size_t k = 0; k < table.size(); ++k) {
    table[k].Text[0] = '@';
    table[k].Text[1] = static_cast<std::uint8_t>(k);
    table[k].Length = 2;
  }
  return table;
}

}  // namespace zantobel
