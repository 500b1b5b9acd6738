// The caller's record from user.lst: 2089 bytes, read by offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zantobel {

inline constexpr std::size_t kUserRecordSize = 2089;

struct UserRecord {
  std::array<std::uint8_t, kUserRecordSize> Bytes{};
};

}  // namespace zantobel
