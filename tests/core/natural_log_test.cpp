// naturalLog: correctly rounded natural logarithm made of IEEE operations only.
#include "core/natural_log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace qvr {
namespace {

struct LogCase {
  double x;
  double expected;
};

// Correctly rounded values from a 60-digit decimal computation, around the edges of
// the computation: 1 and its neighbours, powers of two, the range reduction at
// sqrt(2) and sqrt(1/2), table cell borders, subnormals, the largest double, and
// arguments that common C runtimes round the wrong way.
constexpr LogCase kCorrectlyRounded[] = {
    {0x1p+0, 0x0.0p+0},                               // ln 1.0
    {0x1p+1, 0x1.62e42fefa39efp-1},                   // ln 2.0
    {0x1.4p+3, 0x1.26bb1bbb55516p+1},                 // ln 10.0
    {0x1p-1, -0x1.62e42fefa39efp-1},                  // ln 0.5
    {0x1.5bf0a8b145769p+1, 0x1.0000000000000p+0},     // ln 2.718281828459045
    {0x1.fffffffffffffp+1023, 0x1.62e42fefa39efp+9},  // ln 1.7976931348623157e+308
    {0x1p-1074, -0x1.74385446d71c3p+9},               // ln 5e-324
    {0x1.8p-1073, -0x1.73abb4f301b42p+9},             // ln 1.5e-323
    {0x1p-1022, -0x1.6232bdd7abcd2p+9},               // ln 2.2250738585072014e-308
    {0x1.0000000000001p+0, 0x1.fffffffffffffp-53},    // ln 1.0000000000000002
    {0x1.fffffffffffffp-1, -0x1.0000000000000p-53},   // ln 0.9999999999999999
    {0x1.90add1c79f339p+0, 0x1.cabc1637eec7ap-2},     // ln 1.5651522743566615
    {0x1.c62d190aa6592p-1, -0x1.eadcccb8f7e9dp-4},    // ln 0.8870628190517655
    {0x1.67184b385b42ap+0, 0x1.5a87f437d7e51p-2},     // ln 1.402714444407375
    {0x1.6a09e667f3bcdp-1, -0x1.62e42fefa39eep-2},    // ln 0.7071067811865476
    {0x1.6a09e667f3bccp-1, -0x1.62e42fefa39f1p-2},    // ln 0.7071067811865475
    {0x1.6a09e667f3bcdp+0, 0x1.62e42fefa39f0p-2},     // ln 1.4142135623730951
    {0x1.6a09e667f3bcep+0, 0x1.62e42fefa39f3p-2},     // ln 1.4142135623730954
    {0x1.00fffffffffffp+0, 0x1.ff00aa2b109c2p-9},     // ln 1.0039062499999998
    {0x1.01p+0, 0x1.ff00aa2b10bc0p-9},                // ln 1.00390625
    {0x1.fbfffffffffffp-1, -0x1.010157588deb2p-7},    // ln 0.9921874999999999
    {0x1.fcp-1, -0x1.010157588de71p-7},               // ln 0.9921875
    {0x1.02fffffffffffp+0, 0x1.7dc475f8109f8p-7},     // ln 1.0117187499999998
    {0x1.0300000000001p+0, 0x1.7dc475f810af5p-7},     // ln 1.0117187500000002
    {0x1.e848p+19, 0x1.ba18a998fffa0p+3},             // ln 1000000.0
    {0x1.2a05f2p+33, 0x1.7069e2aa2aa5bp+4},           // ln 10000000000.0
    {0x1.3c2a9e4b7d4b1p-7, -0x1.29052431507cdp+2},    // ln 0.009648635189458995
};

TEST(NaturalLog, IsCorrectlyRoundedAtKnownArguments) {
  for (const LogCase& c : kCorrectlyRounded)
    EXPECT_EQ(std::bit_cast<uint64_t>(naturalLog(c.x)), std::bit_cast<uint64_t>(c.expected))
        << std::hexfloat << "ln " << c.x << " gave " << naturalLog(c.x) << ", expected " << c.expected;
}

TEST(NaturalLog, SpecialArgumentsAnswerAsStdLog) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(naturalLog(0.0), -kInf);
  EXPECT_EQ(naturalLog(-0.0), -kInf);
  EXPECT_EQ(naturalLog(kInf), kInf);
  EXPECT_TRUE(std::isnan(naturalLog(-1.0)));
  EXPECT_TRUE(std::isnan(naturalLog(-kInf)));
  EXPECT_TRUE(std::isnan(naturalLog(-std::numeric_limits<double>::denorm_min())));
  EXPECT_TRUE(std::isnan(naturalLog(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_FALSE(std::signbit(naturalLog(1.0)));
}

// Over random arguments of every magnitude the result is within one unit in the
// last place of the C library's log and equal to it for nearly all arguments (the
// C library rounds a few in ten thousand the other way).
TEST(NaturalLog, AgreesWithTheCLibraryOverRandomArguments) {
  std::mt19937_64 rng(20240101);
  std::uniform_real_distribution<double> nearOne(-1e-3, 1e-3);
  std::uniform_real_distribution<double> mantissa(0.5, 2.0);
  int differing = 0;
  constexpr int kCount = 200000;
  for (int i = 0; i < kCount; ++i) {
    double x = 0;
    switch (i % 4) {
      case 0: x = std::bit_cast<double>(rng() % 0x7FF0000000000000ull); break;  // any positive finite double
      case 1: x = mantissa(rng); break;
      case 2: x = 1.0 + nearOne(rng); break;
      default: x = std::bit_cast<double>(rng() & 0x000FFFFFFFFFFFFFull) + 0x1p-1074; break;  // subnormal
    }
    const double mine = naturalLog(x);
    const double theirs = std::log(x);
    ASSERT_LE(std::fabs(mine - theirs), std::fabs(std::nextafter(theirs, 0.0) - theirs)) << std::hexfloat << x;
    if (mine != theirs) ++differing;
  }
  EXPECT_LT(differing, kCount / 1000);
}

// Along runs of neighbouring arguments across the borders where the computation
// changes its reduction, the logarithm never decreases.
TEST(NaturalLog, IsMonotoneAcrossReductionBorders) {
  const double borders[] = {1.0,
                            0x1.01p+0,
                            0x1.fcp-1,
                            0x1.03p+0,
                            0x1.6a09e667f3bcdp-1,
                            0x1.6a09e667f3bcdp+0,
                            0x1.5p+0,
                            0x1.b3p-1,
                            2.0,
                            0.5,
                            std::numeric_limits<double>::min()};
  for (double border : borders) {
    double x = border;
    for (int i = 0; i < 64; ++i) x = std::nextafter(x, 0.0);
    double previous = naturalLog(x);
    for (int i = 0; i < 128; ++i) {
      x = std::nextafter(x, 4.0);
      const double current = naturalLog(x);
      ASSERT_LE(previous, current) << std::hexfloat << x;
      previous = current;
    }
  }
}

}  // namespace
}  // namespace qvr
