#include "template/real40.h"

namespace zantobel {
namespace {

int BitLength(Wide value) {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

Wide PowerOfTen(int n) {
  Wide power = 1;
  for (int i = 0; i < n; ++i) power *= 10;
  return power;
}

// The Real40 nearest to numerator / denominator * 2^binary_exponent.
Real40 RoundQuotient(bool negative, Wide numerator, Wide denominator, int binary_exponent) {
  if (numerator == 0) return Real40{};
  const Wide low = Wide{1} << kSignificandBits;
  const Wide high = low << 1;
  // Scale so the quotient has 41 bits: 40 to keep and one that decides the rounding.
  int scale = kSignificandBits + 1 - (BitLength(numerator) - BitLength(denominator));
  for (;;) {
    const Wide n = scale >= 0 ? numerator << scale : numerator;
    const Wide d = scale >= 0 ? denominator : denominator << -scale;
    const Wide quotient = n / d;
    if (quotient >= high) {
      --scale;
    } else if (quotient < low) {
      ++scale;
    } else {
      // The bit below the kept 40 is 1 exactly when the rest is at least half
      // a unit; half-way goes away from zero, so adding it rounds.
      auto significand = static_cast<std::uint64_t>((quotient + 1) >> 1);
      int exponent = binary_exponent - scale + 1;
      if (significand == std::uint64_t{1} << kSignificandBits) {
        significand >>= 1;
        ++exponent;
      }
      return Real40{negative, exponent, significand};
    }
  }
}

}  // namespace

Real40 RealFromInteger(std::int32_t value) {
  const std::uint64_t magnitude = value < 0
                                      ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                                      : static_cast<std::uint64_t>(value);
  return RoundQuotient(value < 0, magnitude, 1, 0);
}

Real40 RealDivide(Real40 dividend, Real40 divisor) {
  return RoundQuotient(dividend.Negative != divisor.Negative, dividend.Significand, divisor.Significand,
                       dividend.Exponent - divisor.Exponent);
}

Real40 RealDivideByPowerOfTen(Real40 x, int n) {
  return RoundQuotient(x.Negative, x.Significand, PowerOfTen(n), x.Exponent);
}

Real40 RealMultiplyByPowerOfTen(Real40 x, int n) {
  return RoundQuotient(x.Negative, Wide{x.Significand} * PowerOfTen(n), 1, x.Exponent);
}

}  // namespace zantobel
