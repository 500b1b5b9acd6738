// ToNumber against a second, deliberately simple reading of its rules:
// count the significant digits instead of watching the accumulator.
#include <cstdlib>
#include <optional>
#include <string_view>

#include "main/command_line.h"

namespace {

// Returns nullopt for whatever is not a number, including an empty text or a lone sign or "$".
std::optional<std::int32_t> SimpleToNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The sign comes before the "$": "-$1F" is -31, while "$-1F" is refused.
  const bool hex = !text.empty() && text.front() == '$';
  if (hex) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  const std::string_view digits = hex ? "0123456789ABCDEFabcdef" : "0123456789";
  if (text.find_first_not_of(digits) != std::string_view::npos) return std::nullopt;
  // Leading zeros do not count towards the length, so "00000000000007" is still 7.
  const std::size_t first = text.find_first_not_of('0');
  const std::string_view significant = first == std::string_view::npos ? "" : text.substr(first);
  // Ten decimal digits reach at most 9999999999, so the 64-bit value below cannot overflow.
  if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : significant) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
  }
  // The limit applies before the sign, so "-2147483648" is refused too. Hex may fill all 32 bits:
  // "$FFFFFFFF" gives -1.
  if (!hex && value > 2147483647) return std::nullopt;
  const std::uint32_t bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
  return static_cast<std::int32_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Two empty results count as equal, so both readings must also refuse the same texts.
  if (zantobel::ToNumber(text) != SimpleToNumber(text)) std::abort();
  return 0;
}
