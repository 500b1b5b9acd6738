#include "template/ratio.h"

#include <algorithm>

#include "template/real40.h"

namespace zantobel {
namespace {

constexpr int kDigitCount = 12;
constexpr int kLastRoundingPosition = 11;

int FloorDivide(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// The first twelve significant decimal digits of q, truncated, and the
// decimal exponent k with |q| about digits[0].digits[1...] * 10^k.
struct DecimalDigits {
  char Digits[kDigitCount];
  int K = 0;  // the decimal exponent
};

DecimalDigits ToDecimalDigits(Real40 q) {
  DecimalDigits result;
  if (IsZero(q)) {
    std::fill(std::begin(result.Digits), std::end(result.Digits), '0');
    return result;
  }
  q.Negative = false;
  // 77/256 is just under log10(2): k0 is the decimal exponent or one more.
  const int k0 = FloorDivide(77 * BinaryMagnitude(q) + 5, 256);
  Real40 y = q;
  if (k0 > 0) y = RealDivideByPowerOfTen(q, k0);
  if (k0 < 0) y = RealMultiplyByPowerOfTen(q, -k0);
  result.K = k0;
  if (BinaryMagnitude(y) <= 0) {  // y < 1
    y = RealMultiplyByPowerOfTen(y, 1);
    result.K = k0 - 1;
  }
  // Now 1 <= y < 10, so y * 10^11 has twelve digits; y's exponent is negative.
  Wide scaled = Wide{y.Significand} * 100'000'000'000ULL;
  scaled >>= -y.Exponent;
  auto value = static_cast<std::uint64_t>(scaled);
  for (int i = kDigitCount - 1; i >= 0; --i) {
    result.Digits[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return result;
}

}  // namespace

std::string RenderRatio(std::int32_t dividend, std::int32_t divisor, int width, int decimals) {
  if (divisor == 0) return "N/A";
  const Real40 q = RealDivide(RealFromInteger(dividend), RealFromInteger(divisor));
  DecimalDigits decimal = ToDecimalDigits(q);
  char* digits = decimal.Digits;
  int& k = decimal.K;

  // Round at position p, counting digits from 0; positions from kept on read as 0.
  int kept = 0;
  const int p = decimals + k + 1;
  if (p >= 0) {
    kept = std::min(p, kLastRoundingPosition);
    if (digits[kept] >= '5') {
      int i = kept - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {
        digits[0] = '1';
        kept = 1;
        ++k;
      }
    }
  }
  const auto digit = [&](int position) { return position < kept ? digits[position] : '0'; };

  std::string text = q.Negative ? "-" : "";
  if (k < 0) {
    text += '0';
  } else {
    for (int i = 0; i <= k; ++i) text += digit(i);
  }
  text += '.';
  if (k <= -2) {
    const int zeros = std::min(decimals, -k - 1);
    text.append(static_cast<std::size_t>(zeros), '0');
    for (int i = 0; i < decimals - zeros; ++i) text += digit(i);
  } else {
    for (int i = 0; i < decimals; ++i) text += digit(k + 1 + i);
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

}  // namespace zantobel
