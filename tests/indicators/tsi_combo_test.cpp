/*
 * Checks TSICombo by feeding it bars and comparing its four outputs with independent calculations:
 * output 0 is the TSI, 1 its signal, 2 the squeeze flag and 3 the breakout flag. The TSI and the
 * squeeze are compared with component objects run separately, the breakout with a model that
 * recomputes it from the whole history. Those comparisons are exact, so the model has to round as
 * the indicator does. Timing matters: parameters 0 to 6 reach the components at the first
 * calculation, while the walk length, parameter 7, can still change the results later.
 */
#include "indicators/tsi_combo.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "output_view.h"
#include "support/bars.h"
#include "support/plain_window.h"

namespace qvr {
namespace {

using testing::Bar;
using testing::element;
using testing::feed;

// The random-walk breakout flag recomputed from the whole history, for bars fed
// with consecutive numbers from 1 on.
struct PlainWalk {
  int length;
  std::vector<double> highs, lows, closes, trueRanges, differences, averages;
  double w = 0;

  bool calculate(const Bar& b) {
    // Read before b.close is appended, so element 0 is still the previous close; on the first bar
    // the history is empty and it reads as 0.0.
    const double cp = element(closes, 0);
    highs.push_back(b.high);
    lows.push_back(b.low);
    closes.push_back(b.close);
    // The range is widened to take in the previous close: a first bar with high 107 and low 99
    // against 0.0 gives 107 - 0 = 107.
    trueRanges.push_back((cp > b.high ? cp : b.high) - (cp < b.low ? cp : b.low));
    const double atr = testing::windowMean(trueRanges, length);
    double up = 0, down = 0;
    // With no range in the window there is nothing to scale by, so both sides stay 0 instead of
    // being divided by zero.
    if (atr != 0.0) {
      const double d = std::sqrt(static_cast<double>(length)) * atr;
      // The lows already include this bar, so element(lows, length) is the low exactly length bars
      // earlier, or 0.0 while the history is shorter.
      up = (b.high - element(lows, length)) / d;
      down = (element(highs, length) - b.low) / d;
    }
    differences.push_back(up - down);
    // The newest difference has half the weight: a lone 3.5 after zeros gives 3 * 3.5 / 6 = 1.75.
    // Regrouping the terms could change the last bits and break the exact comparison.
    w = (((0.0 + 3.0 * element(differences, 0)) + 2.0 * element(differences, 1)) + 1.0 * element(differences, 2)) / 6.0;
    // Appended before the mean and the deviation are taken, so W is part of its own band.
    averages.push_back(w);
    const double mean = testing::windowMean(averages, length);
    const double spread = testing::windowDeviation(averages, length, mean) * 1.33;
    const double p = element(averages, 1);
    // The band counts only where it lies outside the fixed levels: mean 0.2 and spread 1.1 give
    // 1.3, so 2.08 applies.
    const double upper = spread + mean > 2.08 ? spread + mean : 2.08;
    const double lower = mean - spread < -1.92 ? mean - spread : -1.92;
    return (w > 0 && w > p && w > upper) || (w < 0 && w < p && w < lower);
  }
};

// An instance as the create call leaves it: constructed, then reset.

// The components take the parameters on the first bar, not at reset.
TEST(TSICombo, ResetLeavesTheComponentsToTheFirstBar) {
  const auto c = testing::created<TSICombo>();
  EXPECT_TRUE(c->configurePending);
  EXPECT_FALSE(c->walkSignal);
  EXPECT_EQ(c->tsiCalculator.secondLength, 15);  // the components keep their own defaults until then
  // 1.5 is the detector's own default; the combo's 2.0 arrives with the first bar, as the next
  // test checks.
  EXPECT_EQ(c->squeezeDetector.bandFactor, 1.5);
  EXPECT_EQ(c->walkDifferenceSeries.capacity(), 3);
  EXPECT_EQ(c->walkAverageSeries.capacity(), 100);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(c->value(i), 0.0) << i;
}

TEST(TSICombo, FirstCalculationConfiguresAndRestartsTheTsi) {
  const auto c = testing::created<TSICombo>();
  // The calculator already holds 15 after reset, while the combo's own default is 10, so the 15
  // expected below shows that the parameter was not replaced by that default.
  c->setParameter(1, 15);
  EXPECT_EQ(feed(*c, 1, {101, 107, 99, 104}), 0);
  EXPECT_EQ(c->value(0), 0.0);
  EXPECT_EQ(c->value(1), 0.0);
  EXPECT_FALSE(c->configurePending);
  EXPECT_EQ(c->tsiCalculator.firstLength, 25);
  EXPECT_EQ(c->tsiCalculator.secondLength, 15);
  EXPECT_EQ(c->tsiCalculator.thirdLength, 1);
  EXPECT_EQ(c->tsiCalculator.signalLength, 5);
  EXPECT_EQ(c->squeezeDetector.length, 10);
  EXPECT_EQ(c->squeezeDetector.bandFactor, 2.0);
  EXPECT_EQ(c->squeezeDetector.channelFactor, 1.5);
  EXPECT_EQ(c->trueRangeSeries.at(0), 107.0);  // against the 0.0 close before the first bar
  feed(*c, 2, {104, 106, 103, 105});
  EXPECT_NE(c->value(0), 0.0);
}

struct Settings {
  int first, second, third, signal, squeeze, walk;
  double band, channel;
  int walkLater;  // walkLength from bar 150 on
};

class ComboMatchesItsParts : public ::testing::TestWithParam<Settings> {};

TEST_P(ComboMatchesItsParts, EveryNewBar) {
  const Settings s = GetParam();
  const auto c = testing::created<TSICombo>();
  // Listed by parameter index, which differs from the field order: band and channel are parameters
  // 5 and 6, and the walk length comes last as 7.
  const double values[] = {double(s.first),   double(s.second), double(s.third), double(s.signal),
                           double(s.squeeze), s.band,           s.channel,       double(s.walk)};
  for (int i = 0; i < 8; ++i) c->setParameter(i, values[i]);
  TsiCalculator tsi;
  tsi.configure(s.first, s.second, s.third, s.signal);
  SqueezeDetector squeeze;
  squeeze.configure(s.squeeze, s.band, s.channel);
  PlainWalk walk{s.walk, {}, {}, {}, {}, {}, {}};
  // The seed is built from two settings, for example 30 * 31 + 10 = 940, so each case in the list
  // gets a walk of its own.
  testing::BarWalk bars(s.walk * 31 + s.squeeze);
  int flags = 0;
  for (int bar = 1; bar <= 360; ++bar) {
    if (bar == 150) {
      // Set before bar 150 is fed, so indicator and model both calculate that bar with the new
      // length. A change from 5 to 60 also needs values older than the first window covered.
      c->setParameter(7, s.walkLater);
      walk.length = s.walkLater;
    }
    const Bar b = bars.next();
    ASSERT_EQ(feed(*c, bar, b), 0);
    tsi.update(b.close);
    squeeze.update(b.open, b.high, b.low, b.close);
    const bool flag = walk.calculate(b);
    ASSERT_EQ(c->value(0), tsi.tsi) << "bar " << bar;
    ASSERT_EQ(c->value(1), tsi.signal) << "bar " << bar;
    ASSERT_EQ(c->value(2), squeeze.squeezeOn ? 1.0 : 0.0) << "bar " << bar;
    ASSERT_EQ(c->walkAverageSeries.at(0), walk.w) << "bar " << bar;
    ASSERT_EQ(c->value(3), flag ? 1.0 : 0.0) << "bar " << bar;
    flags += flag;
  }
  // Without a breakout the flag comparison would only have matched zeros. The case that starts
  // with walk length 1 can set the flag only from bar 150 on, because until then W is its own
  // band.
  EXPECT_GT(flags, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ComboMatchesItsParts,
    ::testing::Values(Settings{25, 10, 1, 5, 10, 30, 2.0, 1.5, 30}, Settings{5, 3, 2, 3, 20, 10, 1.0, 1.5, 25},
                      Settings{13, 8, 1, 1, 100, 100, 2.0, 2.5, 4}, Settings{2, 2, 2, 2, 1, 1, 2.0, 1.5, 10},
                      Settings{25, 10, 1, 5, 10, 3, 2.0, 1.5, 8}, Settings{4, 3, 1, 2, 7, 5, 1.5, 1.0, 60}));

// Quiet bars around 100, then two wide bars in the given direction.
std::vector<Bar> breakout(double direction) {
  std::vector<Bar> bars;
  for (int i = 0; i < 60; ++i) {
    const double c = 100.0 + (i % 2 ? 0.05 : -0.05);
    bars.push_back({100.0, c + 0.1, c - 0.1, c});
  }
  // Upwards the two bars run from 100 to 110 and from 110 to 120, downwards from 100 to 90 and
  // from 90 to 80, so high and low swap ends with the direction.
  for (double from : {100.0, 100.0 + 10.0 * direction}) {
    const double to = from + 10.0 * direction;
    bars.push_back({from, direction > 0 ? to : from, direction > 0 ? from : to, to});
  }
  return bars;
}

TEST(TSICombo, WideBarsBreakOutBothWays) {
  for (double direction : {1.0, -1.0}) {
    const auto c = testing::created<TSICombo>();
    const std::vector<Bar> bars = breakout(direction);
    for (size_t i = 0; i < bars.size(); ++i) {
      feed(*c, static_cast<int>(i) + 1, bars[i]);
      const double w = c->walkAverageSeries.at(0);
      // The early bars are skipped because their 30-bar look-back still meets zero-filled slots.
      // On the first wide bar upwards the average range is (29 * 0.2 + 10) / 30, about 0.53, the
      // difference about 3.5 and W about 1.75.
      if (i > 40 && i + 1 < bars.size()) {
        // Quiet bars, and the first wide bar, which the weighted average halves.
        ASSERT_EQ(c->value(3), 0.0) << "bar " << i;
        ASSERT_LT(std::fabs(w), 2.08) << "bar " << i;
      }
    }
    // The second wide bar upwards raises the difference to about 6.4, so W is about (3 * 6.4 + 2 *
    // 3.5) / 6 = 4.4.
    EXPECT_EQ(c->value(3), 1.0) << direction;
    // Multiplying by the direction lets one comparison serve both sides; downwards it asks for W
    // below -2.08, further out than the fixed level of -1.92.
    EXPECT_GT(direction * c->walkAverageSeries.at(0), 2.08);
    EXPECT_GT(direction * c->walkAverageSeries.at(0), direction * c->walkAverageSeries.at(1));
  }
}

TEST(TSICombo, WAtItsLevelDoesNotSetTheFlag) {
  // With a walk length of 1 the band is W itself (mean W, deviation 0), so a W
  // beyond 2.08 or -1.92 lies exactly at its level and the strict test fails.
  int upAtLevel = 0, downAtLevel = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    const auto c = testing::created<TSICombo>();
    c->setParameter(7, 1);
    testing::BarWalk walk(seed);
    for (int bar = 1; bar <= 300; ++bar) {
      feed(*c, bar, walk.next());
      const double w = c->walkAverageSeries.at(0), p = c->walkAverageSeries.at(1);
      // Counts the bars on which nothing but the band holds the flag back. Both counts must end
      // above zero, or the test would never have met the case it is about.
      upAtLevel += w > 2.08 && w > p;
      downAtLevel += w < -1.92 && w < p;
      ASSERT_EQ(c->value(3), 0.0) << "seed " << seed << ", bar " << bar;
    }
  }
  EXPECT_GT(upAtLevel, 0);
  EXPECT_GT(downAtLevel, 0);
}

TEST(TSICombo, IdenticalBarsSetTheSqueezeAndClearTheWalk) {
  const auto c = testing::created<TSICombo>();
  for (int bar = 1; bar <= 40; ++bar) {
    feed(*c, bar, testing::flatBar(250.0));
    // From bar 11 on, a window of 10 bars no longer reaches bar 1 with its range of 250.
    if (bar >= 11) {
      EXPECT_EQ(c->value(2), 1.0) << bar;
    }
    // The first true range (250 against the 0.0 before the first bar) leaves
    // the 30-bar window at bar 31; W is 0.0 from the third calculation after.
    // Until then the zero-filled slots 30 bars back read as a breakout.
    if (bar == 1) {
      // The average range is 250 / 30 = 8.33 and the divisor sqrt(30) * 8.33 = 45.6, so up is 5.48
      // and down -5.48. Their difference of 10.95 is halved to W = 5.48, above 2.08 and above the
      // previous 0.0.
      EXPECT_EQ(c->value(3), 1.0);
    }
    if (bar >= 33) {
      EXPECT_EQ(c->trueRangeSeries.average(30), 0.0);
      EXPECT_EQ(c->walkAverageSeries.at(0), 0.0) << bar;
      EXPECT_EQ(c->value(3), 0.0) << bar;
    }
    // The close never changes, and the TSI must then read 0.0 and not NaN.
    EXPECT_EQ(c->value(0), 0.0) << bar;
  }
}

TEST(TSICombo, ParametersSetAfterTheFirstCalculationDoNotReachTheComponents) {
  const auto changed = testing::created<TSICombo>(), plain = testing::created<TSICombo>();
  testing::BarWalk walk(9);
  for (int bar = 1; bar <= 120; ++bar) {
    if (bar == 2) {
      // Bar 1 has already configured the components, so these values come too late for them. Index
      // 7 is left out because a new walk length would still change the output.
      const double values[] = {3, 15, 4, 2, 20, 0.5, 4.0};
      for (int i = 0; i < 7; ++i) changed->setParameter(i, values[i]);
    }
    const Bar b = walk.next();
    feed(*changed, bar, b);
    feed(*plain, bar, b);
    for (int i = 0; i <= 3; ++i) ASSERT_EQ(changed->value(i), plain->value(i)) << "bar " << bar << " output " << i;
  }
  EXPECT_EQ(changed->secondLength, 15);  // stored all the same
  EXPECT_EQ(changed->channelFactor, 4.0);
  EXPECT_EQ(changed->tsiCalculator.secondLength, 10);
  EXPECT_EQ(changed->squeezeDetector.length, 10);
}

TEST(TSICombo, OnlyNewBarsCalculate) {
  const auto c = testing::created<TSICombo>();
  testing::BarWalk walk(8);
  for (int bar = 1; bar <= 50; ++bar) feed(*c, bar, walk.next());
  const double tsi = c->value(0), signal = c->value(1), w = c->walkAverageSeries.at(0);
  const double range = c->trueRangeSeries.at(0);
  // Three feeds that must not calculate: the current number again, an older number, and a new
  // number with calculation turned off. The extreme prices would show in the outputs if one of
  // them did.
  EXPECT_EQ(feed(*c, 50, {1, 900, 0.5, 800}), 0);
  EXPECT_EQ(feed(*c, 20, {1, 900, 0.5, 800}), 0);
  EXPECT_EQ(feed(*c, 51, {1, 900, 0.5, 800}, false), 0);
  EXPECT_EQ(c->value(0), tsi);
  EXPECT_EQ(c->value(1), signal);
  EXPECT_EQ(c->walkAverageSeries.at(0), w);
  EXPECT_EQ(c->trueRangeSeries.at(0), range);
  // The previous close is 800, so the range is 801 - 799 = 2. The old range now at index 1 proves
  // that just one value was appended since bar 50.
  feed(*c, 52, {800, 801, 799, 800});
  EXPECT_EQ(c->trueRangeSeries.at(1), range);  // one calculation for the jump
  EXPECT_EQ(c->trueRangeSeries.at(0), 2.0);    // against the close of the copies of bar 52
}

// walkLength and squeezeLength outside 1..100 act as the nearest end of that
// range; the stored values stay as set.
TEST(TSICombo, OutOfRangeWindowsActAsTheNearestValidLength) {
  struct Case {
    double value;
    int acts;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN and 1e308 both act as 1, while 2147483647.0, the largest 32-bit int, still acts as 100.
  for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{nan, 1}, Case{-1e308, 1}, Case{101, 100}, Case{1e9, 100},
                       Case{2147483647.0, 100}, Case{1e308, 1}}) {
    for (int index : {4, 7}) {
      const auto odd = testing::created<TSICombo>(), valid = testing::created<TSICombo>();
      odd->setParameter(index, c.value);
      valid->setParameter(index, c.acts);
      // Checked before any bar: the walk window follows its parameter at once, but the detector
      // still has its default of 10 and shows the limited length only after the bars below.
      EXPECT_EQ(index == 7 ? odd->walkWindow() : odd->squeezeDetector.window(), index == 7 ? c.acts : 10);
      testing::BarWalk walk(12);
      for (int bar = 1; bar <= 150; ++bar) {
        const Bar b = walk.next();
        feed(*odd, bar, b);
        feed(*valid, bar, b);
        for (int i = 0; i <= 3; ++i)
          ASSERT_EQ(odd->value(i), valid->value(i)) << "parameter " << index << " = " << c.value << ", bar " << bar;
      }
      if (index == 4) {
        EXPECT_EQ(odd->squeezeDetector.window(), c.acts);
      }
    }
  }
}

TEST(TSICombo, LargestTsiLengthsStayFinite) {
  const auto c = testing::created<TSICombo>();
  for (int i = 0; i <= 3; ++i) c->setParameter(i, 2147483647.0);
  testing::BarWalk walk(13);
  for (int bar = 1; bar <= 20; ++bar) {
    feed(*c, bar, walk.next());
    ASSERT_TRUE(std::isfinite(c->value(0)));
    ASSERT_TRUE(std::isfinite(c->value(1)));
  }
  // A signal stuck at 0.0 would pass the finite checks too, so it must also have moved.
  EXPECT_NE(c->value(1), 0.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(TSICombo, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<TSICombo>(
      [](const TSICombo& x, int i) {
        const double flags[] = {x.tsiCalculator.tsi, x.tsiCalculator.signal, x.squeezeDetector.squeezeOn ? 1.0 : 0.0,
                                x.walkSignal ? 1.0 : 0.0};
        // The range check comes before the array access, so indexes outside 0 to 3 give 0.0
        // without reading past the array.
        return i >= 0 && i < 4 ? flags[i] : 0.0;
      },
      {});
}

}  // namespace
}  // namespace qvr
