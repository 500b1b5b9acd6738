// What each code writes: for every code character, as read, the text that
// replaces "@" and the character in the produced screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zantobel {

inline constexpr std::size_t kReplacementCapacity = 40;

struct Replacement {
  std::uint8_t Length = 0;
  std::array<std::uint8_t, kReplacementCapacity> Text{};
};

using ReplacementTable = std::array<Replacement, 256>;

// Stores text, cut to 40 characters.
void SetReplacement(Replacement& replacement, std::string_view text);

// Every code unlisted: "@" followed by the code character as read.
ReplacementTable UnlistedCodes();

}  // namespace zantobel
