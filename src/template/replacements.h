// What each code writes: for every code character, as read, the text that
// replaces "@" and the character in the produced screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The size of the table is the memory the platform spends on it (its platform_types.h).
#include "platform_types.h"

namespace zantobel {

inline constexpr std::size_t kReplacementCapacity = 40;

struct Replacement {
  std::uint8_t Length = 0;
  std::array<std::uint8_t, kReplacementCapacity> Text{};
};

// Indexed by the code character. Where the platform keeps memory short,
// characters from kCodeLookupSize on have no entry and are unlisted.
using ReplacementTable = std::array<Replacement, kCodeLookupSize>;
static_assert(kCodeLookupSize >= 128 && kCodeLookupSize <= 256, "every listed code is an ASCII character");

// Stores text, cut to 40 characters.
void SetReplacement(Replacement& replacement, std::string_view text);

// Every code unlisted: "@" followed by the code character as read.
ReplacementTable UnlistedCodes();

}  // namespace zantobel
