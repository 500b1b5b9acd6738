// Real40: the 48-bit real number form in which ratios are computed, named
// for its 40-bit significand.
//
// A sign, a binary exponent and a 40-bit significand whose leading bit is
// 1; zero has no sign. Every operation rounds its exact result to 40
// significant bits, to nearest, a half-way result going away from zero.
// The ratio texts depend on this rounding, so it is done in exact integer
// arithmetic and never in floating point.
#pragma once

#include <cstdint>

#include "template/wide_unsigned.h"

namespace zantobel {

inline constexpr int kSignificandBits = 40;

// Exact products and quotients of significands and powers of ten need 128
// bits: the compiler's own type where it has one, else two 64-bit halves.
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;
#else
using Wide = WideUnsigned;
#endif

struct Real40 {
  bool Negative = false;
  int Exponent = 0;               // value = Significand * 2^Exponent
  std::uint64_t Significand = 0;  // 0 for zero, else in [2^39, 2^40)
};

inline bool IsZero(Real40 x) { return x.Significand == 0; }

// Every 32-bit integer converts exactly.
Real40 RealFromInteger(std::int32_t value);

// dividend / divisor, rounded; divisor must not be zero. A zero dividend
// gives zero, without sign.
Real40 RealDivide(Real40 dividend, Real40 divisor);

// x / 10^n and x * 10^n for n >= 0: one rounded operation with the exact power of ten.
Real40 RealDivideByPowerOfTen(Real40 x, int n);
Real40 RealMultiplyByPowerOfTen(Real40 x, int n);

// The integer e with 2^(e-1) <= |x| < 2^e, for x not zero.
inline int BinaryMagnitude(Real40 x) { return x.Exponent + kSignificandBits; }

}  // namespace zantobel
