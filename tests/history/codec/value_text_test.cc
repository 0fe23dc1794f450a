// Value texts: RoundToValueText must give, for every double, exactly the bits
// of atof("%15.8G" of it). The cases aim at the places where a shortcut
// would slip: 8-digit rounding boundaries and exact ties, powers of ten,
// the edges of the fast range, subnormals, zeros, infinities and NaNs.
#include "history/codec/value_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "base/wire.h"

namespace vorn::codec {
namespace {

// Both paths must agree bit for bit, NaNs included (atof gives the quiet NaN
// of the printed sign).
void ExpectSameAsText(double v) {
  const double fast = RoundToValueText(v);
  const double text = RoundToValueTextSlow(v);
  ASSERT_EQ(DoubleBits(fast), DoubleBits(text))
      << "value bits 0x" << std::hex << DoubleBits(v) << " (" << std::scientific << v << "): fast "
      << fast << ", text " << text;
}

TEST(ValueText, TextLayout) {
  char text[kValueTextChars];
  FormatValueText(1.0, text);
  EXPECT_STREQ(text, "              1");
  FormatValueText(-1.2345678e308, text);
  EXPECT_STREQ(text, "-1.2345678E+308");
  FormatValueText(0.00012345678, text);
  EXPECT_STREQ(text, "  0.00012345678");
  FormatValueText(123456789.0, text);
  EXPECT_STREQ(text, "  1.2345679E+08");
}

TEST(ValueText, FieldIsReadNoFurtherThanItsEnd) {
  const char field[18] = {'1', '2', '.', '5', 'a', 'b', 'c', 0};
  EXPECT_EQ(ValueTextToDouble(field, sizeof field), 12.5);
  // No NUL in the field: the number ends with the field.
  const char full[6] = {' ', '1', '2', '3', '4', '5'};
  EXPECT_EQ(ValueTextToDouble(full, 4), 123.0);
}

TEST(ValueText, SpecialValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {0.0,
                             -0.0,
                             inf,
                             -inf,
                             nan,
                             -nan,
                             inf - inf,                        // the default NaN of the machine
                             BitsDouble(0x7FF0000000000001u),  // signalling NaN
                             BitsDouble(0xFFF4000000000123u),
                             static_cast<double>(std::numeric_limits<float>::quiet_NaN()),
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             FLT_MAX,
                             FLT_MIN,
                             1e-14,
                             1e29,
                             std::nextafter(1e-14, 0.0),
                             std::nextafter(1e29, 0.0)};
  for (double v : specials) ExpectSameAsText(v);
  EXPECT_TRUE(std::signbit(RoundToValueText(-0.0)));
  EXPECT_TRUE(std::isnan(RoundToValueText(-nan)));
  EXPECT_TRUE(std::signbit(RoundToValueText(-nan)));
}

TEST(ValueText, RandomBitPatterns) {
  std::mt19937_64 rng(1);
  for (int i = 0; i < 200000; ++i) ExpectSameAsText(BitsDouble(rng()));
}

TEST(ValueText, RandomMagnitudes) {
  std::mt19937_64 rng(2);
  std::uniform_real_distribution<double> exponent(-330, 320);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int i = 0; i < 200000; ++i) {
    const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
    ExpectSameAsText(rng() & 1 ? v : -v);
  }
}

TEST(ValueText, NearEightDigitRoundingBoundaries) {
  std::mt19937_64 rng(3);
  std::uniform_int_distribution<int64_t> digits(10000000, 99999999);
  std::uniform_int_distribution<int> decade(-40, 45);
  for (int i = 0; i < 50000; ++i) {
    // The midpoint between two 8-digit neighbours, and the doubles around it.
    const int x = decade(rng);
    const double midpoint = (static_cast<double>(digits(rng)) + 0.5) * std::pow(10.0, x - 7);
    double v = midpoint;
    for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 9; ++step, v = std::nextafter(v, INFINITY)) ExpectSameAsText(v);
  }
}

TEST(ValueText, ExactTiesAndPowersOfTen) {
  // Exact ties: nine-digit integers ending in 5 and halves of eight-digit
  // integers, scaled by powers of two (exact), so printf's tie-break decides.
  std::mt19937_64 rng(4);
  for (int i = 0; i < 20000; ++i) {
    const double nine = static_cast<double>(100000000 + rng() % 900000000 / 10 * 10 + 5);
    const double half = static_cast<double>(10000000 + rng() % 90000000) + 0.5;
    const int shift = static_cast<int>(rng() % 41) - 20;
    ExpectSameAsText(std::ldexp(nine, shift));
    ExpectSameAsText(std::ldexp(half, shift));
  }
  for (int k = -330; k <= 310; ++k) {
    double v = std::pow(10.0, k);
    for (int step = 0; step < 3; ++step) v = std::nextafter(v, 0.0);
    for (int step = 0; step < 7; ++step, v = std::nextafter(v, INFINITY)) ExpectSameAsText(v);
    // Just below the next decade: 99999999.5 * 10^(k-8) rounds up to 10^k.
    ExpectSameAsText(99999999.5 * std::pow(10.0, k - 8));
    ExpectSameAsText(std::nextafter(99999999.5 * std::pow(10.0, k - 8), 0.0));
  }
}

TEST(ValueText, RunningSumsLikeTheDecoderMakes) {
  // Sums of deltas the formats can carry: float deltas (version 0, including
  // subnormal floats) and doubles with single-precision exponents.
  std::mt19937_64 rng(5);
  double single = 0.0, narrow = 0.0, tiny = 0.0;
  for (int i = 0; i < 100000; ++i) {
    const auto float_bits = static_cast<uint32_t>(rng());
    float f;
    std::memcpy(&f, &float_bits, sizeof f);
    if (std::isfinite(f)) single += f;
    narrow += std::ldexp(static_cast<double>(rng() % 2000001) - 1000000.0,
                         static_cast<int>(rng() % 60) - 40);
    tiny += BitsDouble(rng() & 0x800FFFFFFFFFFFFFu);  // subnormal deltas
    ExpectSameAsText(single);
    ExpectSameAsText(narrow);
    ExpectSameAsText(tiny);
  }
}

// The half-way points bound what reads back as a rounded value: two ulps
// inside both does, two ulps outside either does not. The encoder decides
// almost every running sum by them alone.
TEST(ValueText, HalfwayPointsBoundWhatReadsBack) {
  std::mt19937_64 rng(6);
  auto check = [](double rounded) {
    double below = 0, above = 0;
    ASSERT_TRUE(ValueTextHalfway(rounded, &below, &above)) << rounded;
    auto ulps = [](double v, int n) {
      for (; n > 0; --n) v = std::nextafter(v, INFINITY);
      for (; n < 0; ++n) v = std::nextafter(v, 0.0);
      return v;
    };
    EXPECT_EQ(DoubleBits(RoundToValueTextSlow(ulps(below, 2))), DoubleBits(rounded)) << rounded;
    EXPECT_EQ(DoubleBits(RoundToValueTextSlow(ulps(above, -2))), DoubleBits(rounded)) << rounded;
    EXPECT_NE(DoubleBits(RoundToValueTextSlow(ulps(below, -2))), DoubleBits(rounded)) << rounded;
    EXPECT_NE(DoubleBits(RoundToValueTextSlow(ulps(above, 2))), DoubleBits(rounded)) << rounded;
  };
  for (int i = 0; i < 20000; ++i) {
    const double v = std::ldexp(1.0 + static_cast<double>(rng() % (1u << 30)) / (1u << 30),
                                static_cast<int>(rng() % 140) - 46);
    check(RoundToValueText(v));
  }
  // Decade edges: 1.0000000 has its lower neighbour ten times closer, and
  // 9.9999999 its upper one at the next decade.
  for (int k = -13; k <= 28; ++k) {
    check(RoundToValueText(std::pow(10.0, k)));
    check(RoundToValueText(99999999.0 * std::pow(10.0, k - 8)));
  }
  double below = 0, above = 0;
  for (double outside : {0.0, -1.0, 1e-15, 1e29, std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(ValueTextHalfway(outside, &below, &above)) << outside;
}

}  // namespace
}  // namespace vorn::codec
