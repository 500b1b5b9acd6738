#include "template/ratio.h"

#include <gtest/gtest.h>

#include "template/real40.h"

namespace zantobel {
namespace {

struct RatioCase {
  std::int32_t Dividend;
  std::int32_t Divisor;
  int Width;
  int Decimals;
  const char* Text;
};

TEST(RenderRatio, RoundsLikeThe48BitReal) {
  const RatioCase cases[] = {
      // Exact decimal ties: the 40-bit quotient decides, not the decimal value.
      {1, 8, 3, 2, "0.13"},
      {3, 8, 3, 2, "0.38"},
      {7, 40, 3, 2, "0.18"},
      {57, 200, 3, 2, "0.28"},
      {11, 40, 3, 2, "0.28"},
      {2, 3, 3, 2, "0.67"},
      {81, 8, 3, 2, "10.13"},
      {87, 8, 3, 2, "10.87"},
      {99, 8, 3, 2, "12.37"},
      {100, 3, 3, 2, "33.33"},
      {-1, 3, 3, 2, "-0.33"},
      {-1, 8, 3, 2, "-0.13"},
      {-1, 1000, 3, 2, "-0.00"},
      {-5, 1000, 3, 2, "-0.01"},  // rounding at position 0 carries into a new digit
      {0, 5, 3, 2, "0.00"},
      {0, -5, 3, 2, "0.00"},  // zero has no sign
      {3, 2, 3, 2, "1.50"},
      {-3, 2, 3, 2, "-1.50"},
      {3, -2, 3, 2, "-1.50"},
      {-3, -2, 3, 2, "1.50"},
      {1, 4, 1, 1, "0.3"},
      {3, 4, 1, 1, "0.8"},
      {5, 4, 1, 1, "1.3"},
      {-5, 4, 1, 1, "-1.3"},
      {35, 100, 1, 1, "0.4"},
      {1, 3, 1, 1, "0.3"},
      {100, 7, 1, 1, "14.3"},
      {-4, 100, 1, 1, "-0.0"},
      {10, 4, 1, 1, "2.5"},
      {0, 7, 1, 1, "0.0"},
      {1, 2000, 1, 1, "0.0"},
      {999, 1000, 1, 1, "1.0"},  // carry out of the first digit
      {9999, 100, 3, 2, "99.99"},
      {99999, 1000, 3, 2, "100.00"},
      {1, 1, 3, 2, "1.00"},
      {7, 1, 3, 2, "7.00"},
      {5, 0, 3, 2, "N/A"},
      {0, 0, 1, 1, "N/A"},
      // Extremes of 32 bits.
      {INT32_MIN, 1, 3, 2, "-2147483648.00"},
      {INT32_MIN, -1, 3, 2, "2147483648.00"},
      {INT32_MAX, 1, 3, 2, "2147483647.00"},
      {INT32_MAX, -1, 1, 1, "-2147483647.0"},
      {1, INT32_MIN, 3, 2, "-0.00"},
      {INT32_MIN, INT32_MIN, 3, 2, "1.00"},
      {1, 65536, 3, 2, "0.00"},  // a divisor whose low 16 bits are zero
      {196608, 65536, 3, 2, "3.00"},
      {INT32_MAX, 3, 3, 2, "715827882.33"},
      {123456789, 1000, 3, 2, "123456.79"},
      // Only twelve digits exist and rounding stops at the eleventh.
      {2000000001, 1, 3, 2, "2000000001.00"},
      {2147483647, 10, 3, 2, "214748364.70"},
      // Short texts are right-justified; none of the codes' widths needs it.
      {1, 2, 6, 2, "  0.50"},
      {-1, 2, 6, 1, "  -0.5"},
  };
  for (const RatioCase& c : cases) {
    EXPECT_EQ(RenderRatio(c.Dividend, c.Divisor, c.Width, c.Decimals), c.Text)
        << c.Dividend << " / " << c.Divisor << " in " << c.Width << ":" << c.Decimals;
  }
}

TEST(Real40, DivisionRoundsTo40BitsHalfWayAwayFromZero) {
  // 1/3 = 0.010101...b: 40 bits 1010...10, and the next bit 1 rounds up.
  const Real40 third = RealDivide(RealFromInteger(1), RealFromInteger(3));
  EXPECT_EQ(third.Significand, 0xAAAAAAAAABULL);
  EXPECT_EQ(BinaryMagnitude(third), -1);
  // (2^39 + d) * 10 needs 43 bits: three are dropped, (10 d) / 8 decides.
  const struct {
    std::uint64_t Low;
    std::uint64_t RoundedLow;
  } cases[] = {{1, 1}, {2, 3}, {3, 4}, {6, 8}};  // 1.25 down, 2.5 away from zero, 3.75 up, 7.5 away
  for (const auto& c : cases) {
    for (bool negative : {false, true}) {
      const Real40 x{negative, -39, (std::uint64_t{1} << 39) + c.Low};
      const Real40 tenfold = RealMultiplyByPowerOfTen(x, 1);
      EXPECT_EQ(tenfold.Significand, 5 * (std::uint64_t{1} << 37) + c.RoundedLow) << c.Low;
      EXPECT_EQ(tenfold.Negative, negative);
      EXPECT_EQ(tenfold.Exponent, -36);
    }
  }
  const Real40 negative_zero = RealDivide(RealFromInteger(0), RealFromInteger(-5));
  EXPECT_TRUE(IsZero(negative_zero));
  EXPECT_FALSE(negative_zero.Negative);
}

}  // namespace
}  // namespace zantobel
