// The compiler's helpers for 64-bit division, which the 32-bit processor
// cannot do in one instruction. The program runs without the compiler's own
// library (that is protected-mode code), so these are compiled for real mode.
#include <cstdint>

namespace {

// Shift and subtract, from the highest bit the quotient can have.
std::uint64_t DivideUnsigned(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
  if ((n >> 32) == 0 && (d >> 32) == 0) {
    const auto n32 = static_cast<std::uint32_t>(n), d32 = static_cast<std::uint32_t>(d);
    if (remainder != nullptr) *remainder = n32 % d32;
    return n32 / d32;
  }
  std::uint64_t quotient = 0;
  int shift = 0;
  while (d < n && (d >> 63) == 0) {
    d <<= 1;
    ++shift;
  }
  for (; shift >= 0; --shift, d >>= 1) {
    quotient <<= 1;
    if (n >= d) {
      n -= d;
      quotient |= 1;
    }
  }
  if (remainder != nullptr) *remainder = n;
  return quotient;
}

std::uint64_t Magnitude(std::int64_t value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" {

std::uint64_t __udivmoddi4(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
  return DivideUnsigned(n, d, remainder);
}

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) { return DivideUnsigned(n, d, nullptr); }

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
  std::uint64_t remainder;
  DivideUnsigned(n, d, &remainder);
  return remainder;
}

// Signed: the quotient truncates towards zero, the remainder takes the dividend's sign.
std::int64_t __divmoddi4(std::int64_t n, std::int64_t d, std::int64_t* remainder) {
  std::uint64_t r;
  const std::uint64_t q = DivideUnsigned(Magnitude(n), Magnitude(d), &r);
  if (remainder != nullptr) *remainder = n < 0 ? -static_cast<std::int64_t>(r) : static_cast<std::int64_t>(r);
  return (n < 0) != (d < 0) ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

std::int64_t __divdi3(std::int64_t n, std::int64_t d) { return __divmoddi4(n, d, nullptr); }

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
  std::int64_t remainder;
  __divmoddi4(n, d, &remainder);
  return remainder;
}

}  // extern "C"
