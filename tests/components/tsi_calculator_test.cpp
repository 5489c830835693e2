/*
 * Drives TsiCalculator with made-up and random-walk closes and compares its public state with
 * expected values. The main check runs it in step with PlainTsi, a reference that smooths the
 * momentum and its absolute value through three chained stages, takes their ratio times 100 and
 * smooths that into the signal. The other tests pin the edges: the first close, flat and one-way
 * closes, extreme lengths, and a second configure in mid-stream. Order matters in all of them,
 * because the first update after construction or configure has no earlier close to subtract and so
 * yields zeros.
 */
#include "components/tsi_calculator.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>

#include "support/bars.h"

namespace qvr {
namespace {

struct Lengths {
  int first, second, third, signal;
};

// The TSI written out as its formulas read, stage by stage: e <- (x - e) * k + e
// with k = 2 / (n + 1), and the signal k * (tsi - signal) + signal.
struct PlainTsi {
  Lengths len;
  // A separate flag is needed because 0 is also a possible close, so previous alone cannot tell
  // whether one has been seen.
  bool started = false;
  double previous = 0, m1 = 0, m2 = 0, m3 = 0, a1 = 0, a2 = 0, a3 = 0, tsi = 0, signal = 0;

  // The sum n + 1 is done in int, so n must stay below INT_MAX. Length 1 gives weight 1, and
  // length 0 gives weight 2, which overshoots the input.
  static double k(int n) { return 2.0 / static_cast<double>(n + 1); }

  // Each stage reads the value its predecessor has just received in this same update, so the
  // stages cannot be reordered. With all lengths 1, closes 10, 12, 11 give momenta 2 and -1, hence
  // a TSI of 0, then 200 / 2 = 100, then -100 / 1 = -100.
  void update(double close) {
    if (!started) {
      started = true;
      signal = 0.0;
    } else {
      const double m = close - previous;
      a1 = (std::fabs(m) - a1) * k(len.first) + a1;
      m1 = (m - m1) * k(len.first) + m1;
      a2 = (a1 - a2) * k(len.second) + a2;
      m2 = (m1 - m2) * k(len.second) + m2;
      a3 = (a2 - a3) * k(len.third) + a3;
      m3 = (m2 - m3) * k(len.third) + m3;
    }
    previous = close;
    // The zero test avoids 0 / 0 on the first update and on flat closes. A NaN in a3 is not equal
    // to zero, so it still reaches the result.
    tsi = a3 == 0.0 ? 0.0 : (m3 * 100.0) / a3;
    signal = k(len.signal) * (tsi - signal) + signal;
  }
};

TsiCalculator configured(const Lengths& l) {
  TsiCalculator t;
  t.configure(l.first, l.second, l.third, l.signal);
  return t;
}

void update(TsiCalculator& t, double close) { t.update(close); }

// The component's own defaults. COMBO always configures it before its first
// update (second length 10 from its row), so 15 is seen only by a calculator
// used on its own, as here.
TEST(TsiCalculator, ConstructionDefaults) {
  const TsiCalculator t;
  EXPECT_EQ(t.signalLength, 5);
  EXPECT_EQ(t.firstLength, 25);
  EXPECT_EQ(t.secondLength, 15);
  EXPECT_EQ(t.thirdLength, 1);
  // Together with previousClose at 0, this flag keeps "no close yet" distinct from a real close of
  // 0.
  EXPECT_TRUE(t.firstBar);
  EXPECT_EQ(t.previousClose, 0.0);
  EXPECT_EQ(t.tsi, 0.0);
  EXPECT_EQ(t.signal, 0.0);
}

class TsiMatchesFormulas : public ::testing::TestWithParam<Lengths> {};

// Equal bits demand the same floating-point operations in the same order as PlainTsi; an
// algebraically equal rewrite may differ in the last bit. Comparing bits also tells -0.0 from 0.0,
// which == does not.
TEST_P(TsiMatchesFormulas, BitForBit) {
  TsiCalculator t = configured(GetParam());
  PlainTsi plain{GetParam()};
  testing::BarWalk walk(7);
  for (int i = 0; i < 400; ++i) {
    const testing::Bar b = walk.next();
    t.update(b.close);
    plain.update(b.close);
    ASSERT_EQ(std::bit_cast<uint64_t>(t.tsi), std::bit_cast<uint64_t>(plain.tsi)) << "update " << i;
    ASSERT_EQ(std::bit_cast<uint64_t>(t.signal), std::bit_cast<uint64_t>(plain.signal)) << "update " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, TsiMatchesFormulas,
                         ::testing::Values(Lengths{25, 15, 1, 5}, Lengths{25, 10, 1, 5}, Lengths{2, 3, 4, 1},
                                           Lengths{1, 1, 1, 1}, Lengths{0, 7, 2, 3}, Lengths{100, 50, 20, 9}));

TEST(TsiCalculator, FirstUpdateOnlyRecordsTheClose) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double close : {100.0, -3.0, 0.0, 1e308, -inf}) {
    TsiCalculator fresh;
    update(fresh, close);
    EXPECT_EQ(fresh.tsi, 0.0) << close;
    EXPECT_EQ(fresh.signal, 0.0) << close;
    EXPECT_EQ(fresh.previousClose, close);
    EXPECT_FALSE(fresh.firstBar);
  }
  TsiCalculator t;
  update(t, std::nan(""));
  EXPECT_EQ(t.tsi, 0.0);
  EXPECT_EQ(t.signal, 0.0);
  // 5 - NaN is NaN, and the smoothing carries it into both the numerator and the denominator.
  update(t, 5.0);  // momentum against a NaN close flows through
  EXPECT_TRUE(std::isnan(t.tsi));
}

TEST(TsiCalculator, IdenticalClosesKeepEveryStageAtZero) {
  TsiCalculator t = configured({25, 10, 1, 5});
  for (int i = 0; i < 60; ++i) {
    update(t, 42.5);
    ASSERT_EQ(t.tsi, 0.0);
    ASSERT_EQ(t.signal, 0.0);
  }
  EXPECT_EQ(t.momentum3, 0.0);
  EXPECT_EQ(t.absMomentum3, 0.0);
}

// When all momenta share one sign, the signed and absolute chains hold the same magnitudes, so
// their ratio is plus or minus 1.
TEST(TsiCalculator, OneWayClosesGiveFullScale) {
  struct Case {
    double step;
    double expected;
  };
  for (const Case c : {Case{0.75, 100.0}, Case{-1.25, -100.0}}) {
    TsiCalculator t = configured({25, 10, 3, 5});
    double close = 500.0;
    update(t, close);
    for (int i = 0; i < 50; ++i) {
      // The factor cycles through 1, 2, 3, so a step of 0.75 adds 0.75, 1.5, 2.25: the size varies
      // while the direction never does.
      close += c.step * (1 + i % 3);
      update(t, close);
      ASSERT_EQ(t.momentum3, std::copysign(t.absMomentum3, c.step)) << i;
      ASSERT_DOUBLE_EQ(t.tsi, c.expected) << i;
    }
  }
}

// Weight 2 / (1 + 1) = 1 turns (x - e) * 1 + e into x, apart from rounding in the subtraction and
// addition. That is why these checks use a relative tolerance instead of equality.
TEST(TsiCalculator, LengthOnePassesStagesThrough) {
  TsiCalculator t = configured({25, 10, 1, 1});
  testing::BarWalk walk(3);
  for (int i = 0; i < 100; ++i) {
    update(t, walk.next().close);
    EXPECT_NEAR(t.momentum3, t.momentum2, 1e-12 * (1 + std::fabs(t.momentum2)));
    EXPECT_NEAR(t.absMomentum3, t.absMomentum2, 1e-12 * (1 + t.absMomentum2));
    EXPECT_NEAR(t.signal, t.tsi, 1e-12 * (1 + std::fabs(t.tsi)));
  }
}

TEST(TsiCalculator, ConfigureRestartsTheSmoothing) {
  const Lengths lengths{4, 3, 2, 3};
  TsiCalculator t = configured({25, 10, 1, 5});
  testing::BarWalk walk(11);
  for (int i = 0; i < 30; ++i) update(t, walk.next().close);
  // Makes sure there is state to clear; otherwise the zeros expected after configure would prove
  // nothing.
  ASSERT_NE(t.tsi, 0.0);
  ASSERT_NE(t.absMomentum1, 0.0);

  t.configure(lengths.first, lengths.second, lengths.third, lengths.signal);
  EXPECT_EQ(t.tsi, 0.0);
  EXPECT_EQ(t.signal, 0.0);
  EXPECT_EQ(t.previousClose, 0.0);
  EXPECT_TRUE(t.firstBar);
  EXPECT_EQ(t.firstLength, 4);
  EXPECT_EQ(t.signalLength, 3);

  // From here on it runs exactly like a calculator that never saw the old closes.
  TsiCalculator fresh = configured(lengths);
  for (int i = 0; i < 40; ++i) {
    const double close = walk.next().close;
    update(t, close);
    update(fresh, close);
    // A previousClose that survived configure would give a momentum here, and the results would
    // drift from those of fresh.
    if (i == 0) {
      EXPECT_EQ(t.tsi, 0.0);
      EXPECT_EQ(t.signal, 0.0);
      EXPECT_EQ(t.absMomentum1, 0.0);
    }
    ASSERT_EQ(t.tsi, fresh.tsi) << i;
    ASSERT_EQ(t.signal, fresh.signal) << i;
  }
}

TEST(TsiCalculator, LargestLengthGivesTheTinyWeightWithoutOverflow) {
  // n + 1 = 2^31 exactly, so every weight is 2^-30.
  TsiCalculator t = configured({INT_MAX, INT_MAX, INT_MAX, INT_MAX});
  update(t, 10.0);
  update(t, 11.0);
  // The momentum is 11 - 10 = 1 and the stages start at 0, so each stage just multiplies by 2^-30:
  // one stage leaves 2^-30, three leave 2^-90. The weights cancel in the ratio, which stays at
  // 100.
  EXPECT_EQ(t.momentum1, 0x1.0p-30);
  EXPECT_EQ(t.momentum3, 0x1.0p-90);
  EXPECT_DOUBLE_EQ(t.tsi, 100.0);
  EXPECT_EQ(t.signal, t.tsi * 0x1.0p-30);

  TsiCalculator lowest = configured({INT_MIN, INT_MIN, INT_MIN, INT_MIN});
  for (double close : {10.0, 11.0, 9.5, 12.0}) {
    update(lowest, close);
    EXPECT_TRUE(std::isfinite(lowest.tsi));
    EXPECT_TRUE(std::isfinite(lowest.signal));
  }
}

// Here the weight is 2 / 0, which is infinite. The first momentum of 1 makes both first stages
// infinite, and the ratio of two infinities is NaN.
TEST(TsiCalculator, LengthMinusOneMakesTheResultsNonFinite) {
  TsiCalculator t = configured({-1, 10, 1, 5});
  update(t, 10.0);
  update(t, 11.0);
  EXPECT_FALSE(std::isfinite(t.momentum1));
  EXPECT_FALSE(std::isfinite(t.tsi));
}

}  // namespace
}  // namespace qvr
