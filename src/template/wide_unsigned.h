// WideUnsigned: an unsigned 128-bit integer made of two 64-bit halves, for
// compilers that have no 128-bit type. It does what Real40's arithmetic
// needs: shifts, comparisons, addition, multiplication and division, all
// modulo 2^128 like the built-in type.
#pragma once

#include <cstdint>

namespace zantobel {

struct WideUnsigned {
  std::uint64_t High = 0;
  std::uint64_t Low = 0;

  constexpr WideUnsigned() = default;
  constexpr WideUnsigned(std::uint64_t low) : Low(low) {}  // NOLINT: converts like an integer
  constexpr WideUnsigned(std::uint64_t high, std::uint64_t low) : High(high), Low(low) {}
  explicit constexpr operator std::uint64_t() const { return Low; }

  friend constexpr bool operator==(WideUnsigned a, WideUnsigned b) { return a.High == b.High && a.Low == b.Low; }
  friend constexpr bool operator<(WideUnsigned a, WideUnsigned b) {
    return a.High != b.High ? a.High < b.High : a.Low < b.Low;
  }
  friend constexpr bool operator>=(WideUnsigned a, WideUnsigned b) { return !(a < b); }

  friend constexpr WideUnsigned operator<<(WideUnsigned a, int bits) {
    if (bits >= 128) return {};
    if (bits >= 64) return {a.Low << (bits - 64), 0};
    if (bits == 0) return a;
    return {a.High << bits | a.Low >> (64 - bits), a.Low << bits};
  }
  friend constexpr WideUnsigned operator>>(WideUnsigned a, int bits) {
    if (bits >= 128) return {};
    if (bits >= 64) return {0, a.High >> (bits - 64)};
    if (bits == 0) return a;
    return {a.High >> bits, a.Low >> bits | a.High << (64 - bits)};
  }
  constexpr WideUnsigned& operator<<=(int bits) { return *this = *this << bits; }
  constexpr WideUnsigned& operator>>=(int bits) { return *this = *this >> bits; }

  friend constexpr WideUnsigned operator+(WideUnsigned a, WideUnsigned b) {
    const std::uint64_t low = a.Low + b.Low;
    return {a.High + b.High + (low < a.Low ? 1 : 0), low};
  }
  friend constexpr WideUnsigned operator-(WideUnsigned a, WideUnsigned b) {
    return {a.High - b.High - (a.Low < b.Low ? 1 : 0), a.Low - b.Low};
  }

  // Schoolbook multiplication in 32-bit digits, whose products fit 64 bits.
  friend constexpr WideUnsigned operator*(WideUnsigned a, WideUnsigned b) {
    const std::uint64_t a0 = a.Low & 0xFFFFFFFF, a1 = a.Low >> 32, b0 = b.Low & 0xFFFFFFFF, b1 = b.Low >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    const std::uint64_t low = (middle << 32) | (p00 & 0xFFFFFFFF);
    const std::uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.High * b.Low + a.Low * b.High;
    return {high, low};
  }
  constexpr WideUnsigned& operator*=(WideUnsigned b) { return *this = *this * b; }

  // Shift-and-subtract division, one quotient bit per step from the
  // highest bit the quotient can have; b must not be zero.
  friend constexpr WideUnsigned operator/(WideUnsigned a, WideUnsigned b) {
    const int shift = BitLength(a) - BitLength(b);
    if (shift < 0) return {};
    WideUnsigned quotient, divisor = b << shift;
    for (int bit = shift; bit >= 0; --bit, divisor >>= 1) {
      quotient <<= 1;
      if (a >= divisor) {
        a = a - divisor;
        quotient.Low |= 1;
      }
    }
    return quotient;
  }

  static constexpr int BitLength(WideUnsigned a) {
    int bits = 0;
    for (std::uint64_t word = a.High != 0 ? a.High : a.Low; word != 0; word >>= 1) ++bits;
    return a.High != 0 ? bits + 64 : bits;
  }
};

}  // namespace zantobel
