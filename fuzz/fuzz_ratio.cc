// The ratio texts against a slow, exact reference: rational numbers of
// arbitrary size, rounded to 40 bits by comparison, and the text built from
// the place value of each digit.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "template/ratio.h"

namespace {

// A natural number of any size, least significant 32 bits first.
struct Natural {
  // The top limb is never 0 once trimmed, and zero is the empty vector. Compare relies on this
  // when it judges by length first.
  std::vector<std::uint32_t> Limbs;
};

void Trim(Natural& n) {
  while (!n.Limbs.empty() && n.Limbs.back() == 0) n.Limbs.pop_back();
}

Natural FromU64(std::uint64_t value) {
  Natural n{{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)}};
  Trim(n);
  return n;
}

int Compare(const Natural& a, const Natural& b) {
  if (a.Limbs.size() != b.Limbs.size()) return a.Limbs.size() < b.Limbs.size() ? -1 : 1;
  for (std::size_t i = a.Limbs.size(); i-- > 0;) {
    if (a.Limbs[i] != b.Limbs[i]) return a.Limbs[i] < b.Limbs[i] ? -1 : 1;
  }
  return 0;
}

// Whole limbs first, then the rest: 40 bits put one zero limb below and shift by 8. A rest of 0 is
// handled apart, because shifting a 32-bit limb by 32 is undefined.
Natural ShiftLeft(const Natural& a, int bits) {
  Natural n;
  n.Limbs.assign(static_cast<std::size_t>(bits / 32), 0);
  std::uint32_t carry = 0;
  const int shift = bits % 32;
  for (std::uint32_t limb : a.Limbs) {
    n.Limbs.push_back(shift == 0 ? limb : (limb << shift) | carry);
    carry = shift == 0 ? 0 : limb >> (32 - shift);
  }
  n.Limbs.push_back(carry);
  Trim(n);
  return n;
}

Natural Multiply(const Natural& a, std::uint32_t factor) {
  Natural n;
  std::uint64_t carry = 0;
  for (std::uint32_t limb : a.Limbs) {
    // Cannot overflow: the largest product plus the largest carry is still below 2^64.
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    n.Limbs.push_back(static_cast<std::uint32_t>(product));
    carry = product >> 32;
  }
  n.Limbs.push_back(static_cast<std::uint32_t>(carry));
  Trim(n);
  return n;
}

// Needs a >= b, since a borrow out of the top limb is dropped. For 2^32 - 1 the low limb gives -1,
// stored as 0xFFFFFFFF with a borrow that clears the high limb, which Trim then removes.
Natural Subtract(const Natural& a, const Natural& b) {
  Natural n = a;
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < n.Limbs.size(); ++i) {
    std::int64_t value = std::int64_t{n.Limbs[i]} - borrow - (i < b.Limbs.size() ? std::int64_t{b.Limbs[i]} : 0);
    borrow = value < 0 ? 1 : 0;
    n.Limbs[i] = static_cast<std::uint32_t>(value + (borrow << 32));
  }
  Trim(n);
  return n;
}

// floor(a / b), known to be below 2^64, by shifting and subtracting.
std::uint64_t Divide(Natural a, const Natural& b, Natural& remainder) {
  std::uint64_t quotient = 0;
  // Going from the highest bit down, each multiple of b is subtracted at most once; what is left
  // of a is the remainder.
  for (int bit = 63; bit >= 0; --bit) {
    const Natural shifted = ShiftLeft(b, bit);
    if (Compare(a, shifted) >= 0) {
      a = Subtract(a, shifted);
      quotient |= std::uint64_t{1} << bit;
    }
  }
  remainder = a;
  return quotient;
}

// significand * 2^exponent; significand in [2^39, 2^40), or 0.
struct Real {
  bool Negative = false;
  std::uint64_t Significand = 0;
  // The value 1 is held as 2^39 with exponent -39.
  int Exponent = 0;
};

// numerator / denominator to 40 bits, half-way away from zero.
Real Round(bool negative, const Natural& numerator, const Natural& denominator) {
  if (numerator.Limbs.empty()) return Real{};
  int scale = 0;  // the significand is numerator * 2^scale / denominator
  // Only one side is ever shifted, so no bits are lost. The loops below bring the quotient into
  // [2^39, 2^40): for 1/3 they stop at scale 41, as 2^40/3 is still below 2^39.
  const auto scaled_numerator = [&] { return scale >= 0 ? ShiftLeft(numerator, scale) : numerator; };
  const auto scaled_denominator = [&] { return scale >= 0 ? denominator : ShiftLeft(denominator, -scale); };
  while (Compare(scaled_numerator(), ShiftLeft(scaled_denominator(), 40)) >= 0) --scale;
  while (Compare(scaled_numerator(), ShiftLeft(scaled_denominator(), 39)) < 0) ++scale;
  Natural remainder;
  std::uint64_t significand = Divide(scaled_numerator(), scaled_denominator(), remainder);
  if (Compare(ShiftLeft(remainder, 1), scaled_denominator()) >= 0) ++significand;
  // Rounding up can reach 2^40, one bit too many; halving it and lowering scale keeps the same
  // value.
  if (significand == std::uint64_t{1} << 40) {
    significand >>= 1;
    --scale;
  }
  return Real{negative, significand, -scale};
}

// A real's magnitude as numerator / denominator.
void AsFraction(const Real& x, Natural& numerator, Natural& denominator) {
  numerator = FromU64(x.Significand);
  denominator = FromU64(1);
  if (x.Exponent >= 0)
    numerator = ShiftLeft(numerator, x.Exponent);
  else
    denominator = ShiftLeft(denominator, -x.Exponent);
}

// Widened before it is negated, so that -2147483648 gives 2147483648 without overflow.
std::uint64_t Magnitude(std::int32_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(std::int64_t{v}) : std::uint64_t(v);
}

// Plain division would round towards zero: -72 has to give -1, not 0.
int FloorDivide256(int x) { return (x - (((x % 256) + 256) % 256)) / 256; }

std::string Reference(std::int32_t dividend, std::int32_t divisor, int width, int decimals) {
  if (divisor == 0) return "N/A";
  const Real q =
      dividend == 0 ? Real{}
                    : Round((dividend < 0) != (divisor < 0), FromU64(Magnitude(dividend)), FromU64(Magnitude(divisor)));
  std::string digits = "000000000000";
  int k = 0;
  if (q.Significand != 0) {
    // q lies in [2^(e-1), 2^e), and 77/256 approximates log10(2), so k0 estimates q's decimal
    // exponent. It can be one too high: 8 has e = 4 and k0 = 1, which makes y 0.8; the step below
    // then multiplies by 10 and takes k = 0.
    const int e = q.Exponent + 40;
    const int k0 = FloorDivide256(77 * e + 5);
    Natural numerator, denominator;
    AsFraction(q, numerator, denominator);
    for (int i = 0; i < k0; ++i) denominator = Multiply(denominator, 10);
    for (int i = 0; i < -k0; ++i) numerator = Multiply(numerator, 10);
    // Rounded to 40 bits again here, and once more if multiplied by 10, so the digits follow these
    // roundings and not the exact quotient.
    Real y = Round(false, numerator, denominator);
    k = k0;
    if (y.Exponent + 40 <= 0) {
      AsFraction(y, numerator, denominator);
      y = Round(false, Multiply(numerator, 10), denominator);
      k = k0 - 1;
    }
    AsFraction(y, numerator, denominator);
    Natural remainder;
    // The first twelve digits of y, the rest cut off. 10^11 does not fit a 32-bit factor, hence
    // two multiplications.
    const std::uint64_t twelve = Divide(Multiply(Multiply(numerator, 100000), 1000000), denominator, remainder);
    if (twelve < 100000000000ULL || twelve >= 1000000000000ULL) std::abort();  // 1 <= y < 10 must hold
    digits = std::to_string(twelve);
  }
  std::string kept;
  // Digits to keep: k + 1 before the point, plus the decimals. At 0 none is kept but the first
  // digit still rounds: 0.075 to one decimal gives 0.1. Below 0 the result is all zeros.
  const int p = decimals + k + 1;
  if (p >= 0) {
    // Stops at 11 so that a twelfth digit is left to round by; a ten-digit quotient with two
    // decimals would ask for 12.
    const int position = std::min(p, 11);
    kept = digits.substr(0, static_cast<std::size_t>(position));
    if (digits[static_cast<std::size_t>(position)] >= '5') {
      const std::uint64_t raised = (kept.empty() ? 0 : std::stoull(kept)) + 1;
      std::string text = std::to_string(raised);
      // The carry made a new leading digit: 9.996 to two decimals keeps 999, which becomes 1000,
      // so kept is "1", k rises to 1 and digit() supplies the zeros of 10.00.
      if (text.size() > kept.size()) {
        kept = "1";
        ++k;
      } else {
        kept = std::string(kept.size() - text.size(), '0') + text;
      }
    }
  }
  // The digit worth 10^(k - i) is at position i.
  const auto digit = [&](int i) {
    return i >= 0 && i < static_cast<int>(kept.size()) ? kept[static_cast<std::size_t>(i)] : '0';
  };
  // The sign stays even if every digit rounds to zero: -1/1000 with two decimals gives "-0.00".
  std::string text = q.Negative ? "-" : "";
  if (k < 0) text += '0';
  for (int i = 0; i <= k; ++i) text += digit(i);
  text += '.';
  for (int j = 1; j <= decimals; ++j) text += digit(k + j);
  while (static_cast<int>(text.size()) < width) text.insert(text.begin(), ' ');
  return text;
}

void Check(std::int32_t dividend, std::int32_t divisor) {
  for (const auto& [width, decimals] : {std::pair{3, 2}, std::pair{1, 1}}) {
    const std::string text = zantobel::RenderRatio(dividend, divisor, width, decimals);
    if (text != Reference(dividend, divisor, width, decimals)) std::abort();
    // A sign, ten digits, the point and two decimals make 14.
    if (text.size() > 14) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  std::int32_t dividend, divisor;
  std::memcpy(&dividend, data, 4);
  std::memcpy(&divisor, data + 4, 4);
  Check(dividend, divisor);                                                        // 32 by 32 bits
  // The casts keep the low 16 bits, so a divisor of 65536 becomes 0 here and takes the "N/A" path.
  Check(static_cast<std::int16_t>(dividend), static_cast<std::int16_t>(divisor));  // 16 by 16
  Check(dividend, static_cast<std::int16_t>(divisor));                             // 32 by 16
  return 0;
}
