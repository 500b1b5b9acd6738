/*
 * Checks WideUnsigned's operators against the compiler's native 128-bit integer: random native
 * operands are split into High and Low halves, computed on, joined again and compared with the
 * native result.
 */
#include "template/wide_unsigned.h"

#include <gtest/gtest.h>

#include <random>

namespace zantobel {
namespace {

__extension__ typedef unsigned __int128 Native;

Native ToNative(WideUnsigned w) { return static_cast<Native>(w.High) << 64 | w.Low; }
WideUnsigned FromNative(Native n) { return {static_cast<std::uint64_t>(n >> 64), static_cast<std::uint64_t>(n)}; }

// Values of every size: a random number cut to a random bit length, as Real40's operands are.
Native RandomValue(std::mt19937_64& random) {
  const Native value = static_cast<Native>(random()) << 64 | random();
  const unsigned bits = static_cast<unsigned>(random() % 129);
  // Shifting a 128-bit value by 128 is undefined, so full width skips the mask; 3 bits give the
  // mask 7, and 0 bits give the value 0.
  return bits == 128 ? value : value & ((static_cast<Native>(1) << bits) - 1);
}

TEST(WideUnsigned, AgreesWithTheCompilersType) {
  std::mt19937_64 random(17);
  for (int i = 0; i < 20000; ++i) {
    const Native a = RandomValue(random), b = RandomValue(random);
    const int shift = static_cast<int>(random() % 128);
    EXPECT_EQ(ToNative(FromNative(a) * FromNative(b)), a * b);
    EXPECT_EQ(ToNative(FromNative(a) + FromNative(b)), a + b);
    EXPECT_EQ(ToNative(FromNative(a) - FromNative(b)), a - b);
    EXPECT_EQ(ToNative(FromNative(a) << shift), a << shift);
    EXPECT_EQ(ToNative(FromNative(a) >> shift), a >> shift);
    EXPECT_EQ(FromNative(a) < FromNative(b), a < b);
    // A drawn length of 0 bits makes b zero, and native division by zero is undefined.
    if (b != 0) {
      EXPECT_EQ(ToNative(FromNative(a) / FromNative(b)), a / b) << i;
    }
  }
  // The largest 64-bit factors carry into both halves: High is 2^64 - 2 and Low is 1.
  EXPECT_EQ(ToNative(WideUnsigned(~std::uint64_t{0}) * WideUnsigned(~std::uint64_t{0})),
            static_cast<Native>(~std::uint64_t{0}) * ~std::uint64_t{0});
  EXPECT_EQ(ToNative(FromNative(~Native{0}) / 1), ~Native{0});
}

}  // namespace
}  // namespace zantobel
