#include "history/codec/value_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/wire.h"

namespace vorn::codec {
namespace {

constexpr uint64_t kSignBit = 0x8000000000000000u;
constexpr uint64_t kExponentMask = 0x7FF0000000000000u;
constexpr uint64_t kFractionMask = 0x000FFFFFFFFFFFFFu;
// The NaN that atof gives for "NAN"; the sign comes from the text.
constexpr uint64_t kQuietNan = 0x7FF8000000000000u;

// Powers of ten that are exact doubles (10^22 = 2^22 * 5^22, 5^22 < 2^53).
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// atof, spelled as the strtod it is defined to be (mingw's atof is the old
// Windows C runtime's, which reads neither INF nor NAN). mingw's strtod also
// drops the sign of "-NAN"; it is put back, as glibc keeps it.
double TextToDouble(const char* text) {
  const double v = std::strtod(text, nullptr);
  if (!std::isnan(v)) return v;
  while (*text == ' ') ++text;
  return *text == '-' ? std::copysign(v, -1.0) : v;
}

// x * 10^k for -22 <= k <= 22 with one rounding.
double Scale(double x, int k) { return k >= 0 ? x * kPow10[k] : x / kPow10[-k]; }

}  // namespace

void FormatValueText(double v, char (&out)[kValueTextChars]) {
  // The sign of a NaN is written by glibc but not by every C library.
  if (std::isnan(v)) {
    std::snprintf(out, sizeof out, "%15s", std::signbit(v) ? "-NAN" : "NAN");
    return;
  }
  std::snprintf(out, sizeof out, "%15.8G", v);
}

double ValueTextToDouble(const char* field, size_t field_size) {
  char text[64];
  size_t n = FieldLength(field, field_size);
  if (n >= sizeof text) n = sizeof text - 1;
  std::memcpy(text, field, n);
  text[n] = '\0';
  return TextToDouble(text);
}

double RoundToValueTextSlow(double v) {
  char text[kValueTextChars];
  FormatValueText(v, text);
  return TextToDouble(text);
}

// "%.8G" shows the decimal D nearest to |v| with 8 significant digits, and
// atof gives the double nearest to D. With X the decimal exponent of |v| and
// y = |v| * 10^(7 - X) in [1e7, 1e8), D = round(y) * 10^(X - 7).
//
// Fast path, for 1e-14 <= |v| < 1e29 so that |7 - X| <= 22 and the power of
// ten is exact:
//  - y is computed with one rounding from exact operands, so it is within
//    half an ulp of the true product: below 2^-27 < 7.5e-9 for y < 2^27. When
//    the fraction of y is more than 3e-8 away from one half, round(y) is the
//    same for the computed and the true y. Closer to one half (near-ties and
//    exact ties, whose tie-break is the formatter's) the text path decides.
//  - round(y) < 2^53 is exact, and round(y) * 10^(X - 7) is then one
//    correctly rounded multiplication or division of exact operands: the
//    double nearest to D, which is what atof returns.
//  - X is estimated from the binary exponent and corrected once. A y that
//    the rounding of the product pushes across 1e7 or 1e8 yields the same D
//    on either side (round(y) becomes 1e8 at the lower scale exactly when it
//    becomes 1e7 at the upper one).
// Zeros, infinities and NaNs are answered directly; the rest (tiny and huge
// magnitudes) takes the text path.
double RoundToValueText(double v) {
  const uint64_t bits = DoubleBits(v);
  const uint64_t magnitude_bits = bits & ~kSignBit;
  if ((magnitude_bits & kExponentMask) == kExponentMask) {
    // "INF"/"-INF" read back as the same infinity; "NAN"/"-NAN" as the quiet
    // NaN of that sign.
    return (magnitude_bits & kFractionMask) ? BitsDouble((bits & kSignBit) | kQuietNan) : v;
  }
  if (magnitude_bits == 0) return v;  // "0" or "-0"
  const double x = BitsDouble(magnitude_bits);
  if (x < 1e-14 || x >= 1e29) return RoundToValueTextSlow(v);

  const int binary_exponent = static_cast<int>(magnitude_bits >> 52) - 1023;
  // floor(binary_exponent * log10(2)): X or X - 1.
  int k = 7 - ((binary_exponent * 315653) >> 20);
  double y = Scale(x, k);
  if (y >= 1e8) {
    --k;
    y = Scale(x, k);
  }
  const double whole = std::floor(y);
  const double fraction = y - whole;
  if (std::fabs(fraction - 0.5) < 3e-8) return RoundToValueTextSlow(v);
  const double digits = fraction > 0.5 ? whole + 1.0 : whole;
  const double rounded = Scale(digits, -k);
  return (bits & kSignBit) ? -rounded : rounded;
}

bool ValueTextHalfway(double rounded, double* below, double* above) {
  if (!(rounded >= 1e-14 && rounded < 1e29)) return false;
  // The 8-digit decimal m * 10^-k of `rounded`, found as in RoundToValueText.
  const int binary_exponent = static_cast<int>(DoubleBits(rounded) >> 52) - 1023;
  int k = 7 - ((binary_exponent * 315653) >> 20);
  double y = Scale(rounded, k);
  if (y >= 1e8 - 0.5) {
    --k;
    y = Scale(rounded, k);
  }
  const double m = std::nearbyint(y);
  if (m < 1e7 || m >= 1e8 || std::fabs(y - m) > 1e-6) return false;
  // m +- 0.5 are exact, and Scale rounds once. Below 1.0000000 the decimals
  // are ten times closer: the lower neighbour is 9.9999999 of the decade below.
  *above = Scale(m + 0.5, -k);
  *below = m == 1e7 ? Scale(1e8 - 0.5, -(k + 1)) : Scale(m - 0.5, -k);
  return true;
}

}  // namespace vorn::codec
