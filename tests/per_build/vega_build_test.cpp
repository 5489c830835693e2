#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/build.h"
#include "indicators/swing_bars.h"
#include "indicators/vega.h"

// VEGA's parameters and levels in each build: the early build has its own
// parameter ranges, ATR-based stops and the width series that arms the tracker.
namespace qvr {
namespace {

using testing::Bar;

constexpr bool kEarly = kBuild == Build::Early;

void feed(Vega& v, int n, const Bar& b, double volume = 100) {
  v.setBar({n, 1, n, b.open, b.high, b.low, b.close, volume, 0}, true);
}

double plainAverage(const SeriesBuffer& s, int n) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum = sum + s.at(k);
  return sum / n;
}

// Volumes that vary from bar to bar, so that the profiles differ.
double volumeOf(size_t i) {
  return 100 + static_cast<double>((i * 37) % 11) * 40;
}

TEST(VegaBuilds, ParameterRangesAndDefaults) {
  struct Case {
    int index;
    double value;
    double standard;  // stored value outside the early build
    double early;
  };
  const Case cases[] = {{8, 60, 3, 50}, {8, -1, -1, 0}, {8, -5, -3, 0}, {9, 51, 3, 50}, {9, -0.5, -0.5, 0}};
  for (const Case& c : cases) {
    Vega v;
    v.reset();
    v.setParameter(c.index, c.value);
    EXPECT_EQ(c.index == 8 ? v.stopFactor : v.targetPercent, kEarly ? c.early : c.standard) << c.index;
  }
  Vega v;
  v.reset();
  EXPECT_EQ(v.stopFactor, kEarly ? 2.5 : 1.0);
  EXPECT_EQ(v.levelMode, kEarly ? 0 : 1);  // the early build has no parameter 17
  v.setParameter(17, kEarly ? 1 : 0);
  EXPECT_EQ(v.levelMode, 0);
}

TEST(VegaBuilds, TrueRangesAreStoredOnlyInTheEarlyBuild) {
  Vega v;
  v.reset();
  feed(v, 1, {10, 12, 9, 11});      // no previous close yet: it reads 0.0
  feed(v, 2, {11, 11.5, 10.5, 11});
  feed(v, 3, {14, 15, 13.5, 14.5});  // gap up: the previous close is the low end
  feed(v, 4, {9, 9.5, 8, 9});        // gap down: the previous close is the high end
  feed(v, 4, {9, 10, 8.5, 9.2});     // an update replaces the newest
  const double expected[] = {6, 4, 1, 12, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v.trueRangeSeries.at(k), kEarly ? expected[k] : 0.0) << k;
}

struct AtrCase {
  int atrLength;
  double atr;
};

TEST(VegaBuilds, EarlyStopsLieAnAtrMultipleBeyondTheBoundaries) {
  if constexpr (!kEarly) GTEST_SKIP() << "early build only";
  // True ranges 6, 4, 1, 12 (newest first) from the bars above.
  for (const AtrCase& c : {AtrCase{1, 6.0}, AtrCase{2, 5.0}, AtrCase{4, 23.0 / 4}, AtrCase{100, 23.0 / 100}}) {
    Vega v;
    v.reset();
    v.setParameter(0, 299);  // no rebuild: U and Lo stay as set, before and after
    v.setParameter(10, c.atrLength);
    v.profileUpper = 110;
    v.profileLower = 90;
    feed(v, 1, {10, 12, 9, 11});
    feed(v, 2, {11, 11.5, 10.5, 11});
    feed(v, 3, {14, 15, 13.5, 14.5});
    feed(v, 4, {9, 9.5, 8, 9});
    feed(v, 4, {9, 10, 8.5, 9.2});
    const double p = 0.25 * 0.01;
    EXPECT_EQ(v.longTarget, p * 110 + 110);
    EXPECT_EQ(v.shortTarget, 90 - p * 90);
    EXPECT_EQ(v.longStop, (90.0 + 90.0) * 0.5 - c.atr * 2.5) << c.atrLength;
    EXPECT_EQ(v.shortStop, (110.0 + 110.0) * 0.5 + c.atr * 2.5) << c.atrLength;
  }
}

// Every calculation checked against the value area it started from.
TEST(VegaBuilds, EarlyLevelsUseTheValueAreaBeforeTheRebuild) {
  Vega v;
  v.reset();
  v.setParameter(0, 1);
  v.setParameter(1, 5);
  v.setParameter(4, 4);
  v.setParameter(10, 9);
  v.setParameter(9, 1.5);
  const std::vector<Bar> bars = testing::randomWalk(5, 1500);
  int changes = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double upperBefore = v.profileUpper, peakBefore = v.profilePeak, lowerBefore = v.profileLower;
    const double width0 = v.widthSeries.at(0), width1 = v.widthSeries.at(1);
    const bool newBar = i % 3 == 0;
    feed(v, static_cast<int>(i / 3) + 1, bars[i], volumeOf(i));  // each bar number calculated three times
    const double U = v.profileUpper, Lo = v.profileLower;
    const bool changed = U != upperBefore || v.profilePeak != peakBefore || Lo != lowerBefore;
    if constexpr (kEarly) {
      const double atr = plainAverage(v.trueRangeSeries, 9);
      const double p = 1.5 * 0.01;
      ASSERT_EQ(v.longTarget, p * U + U) << i;
      ASSERT_EQ(v.longStop, (Lo + lowerBefore) * 0.5 - atr * 2.5) << i;
      ASSERT_EQ(v.shortTarget, Lo - p * Lo) << i;
      ASSERT_EQ(v.shortStop, (U + upperBefore) * 0.5 + atr * 2.5) << i;
      // A change pushes the width on a new bar and replaces the newest on an update.
      ASSERT_EQ(v.widthSeries.at(0), changed ? std::fabs(U - Lo) : width0) << i;
      ASSERT_EQ(v.widthSeries.at(1), changed && newBar ? width0 : width1) << i;
      if (changed) {
        ASSERT_EQ(v.armThreshold, 1 * plainAverage(v.widthSeries, 4)) << i;
      }
    } else {
      ASSERT_EQ(v.widthSeries.at(0), 0.0);
      ASSERT_EQ(v.armThreshold, 0.0);
    }
    changes += changed;
  }
  EXPECT_GT(changes, 100);
}

// A rebuild that moves only the peak also counts as a change of the value area.
// The second instance is given, before its calculation, the boundaries the
// rebuild is about to produce and another peak.
TEST(VegaBuilds, APeakMoveAloneStoresTheWidth) {
  if constexpr (!kEarly) GTEST_SKIP() << "early build only";
  Vega leader, follower;
  for (Vega* v : {&leader, &follower}) {
    v->reset();
    v->setParameter(0, 1);
  }
  const std::vector<Bar> bars = testing::randomWalk(5, 600);
  int checked = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double upperBefore = leader.profileUpper, lowerBefore = leader.profileLower;
    feed(leader, static_cast<int>(i) + 1, bars[i], volumeOf(i));
    const bool rebuilt = leader.profileUpper != upperBefore || leader.profileLower != lowerBefore;
    if (rebuilt && i > 50) {
      follower.profileUpper = leader.profileUpper;
      follower.profileLower = leader.profileLower;
      follower.profilePeak = leader.profilePeak + 1.0;
    }
    const double width0 = follower.widthSeries.at(0);
    feed(follower, static_cast<int>(i) + 1, bars[i], volumeOf(i));
    if (rebuilt && i > 50) {
      ASSERT_EQ(follower.profilePeak, leader.profilePeak);
      EXPECT_EQ(follower.widthSeries.at(0), std::fabs(leader.profileUpper - leader.profileLower)) << i;
      EXPECT_EQ(follower.widthSeries.at(1), width0) << i;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

// Parameter 4 reaches 299, the width series holds 100: a longer average is the
// average of all 100 widths held.
TEST(VegaBuilds, AWidthAverageLongerThanTheSeriesAveragesAllItHolds) {
  if constexpr (!kEarly) GTEST_SKIP() << "early build only";
  Vega held, longer, shorter;
  for (Vega* v : {&held, &longer, &shorter}) {
    v->reset();
    v->setParameter(0, 1);
    v->setParameter(1, 3);
    v->setParameter(6, 1);
    v->setParameter(7, 1);
  }
  held.setParameter(4, 100);
  longer.setParameter(4, 299);
  shorter.setParameter(4, 99);
  const std::vector<Bar> bars = testing::randomWalk(9, 4000);
  int changes = 0;
  bool shorterDiffered = false;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double before = longer.armThreshold;
    for (Vega* v : {&held, &longer, &shorter}) feed(*v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
    ASSERT_EQ(longer.armThreshold, held.armThreshold) << i;
    for (int index = 0; index <= 16; ++index) ASSERT_EQ(longer.value(index), held.value(index)) << i;
    if (longer.armThreshold != before) {
      ++changes;
      ASSERT_EQ(longer.armThreshold, plainAverage(longer.widthSeries, 100)) << i;
    }
    shorterDiffered |= shorter.armThreshold != held.armThreshold;
  }
  EXPECT_GT(changes, 100);
  EXPECT_TRUE(shorterDiffered);
}

TEST(VegaBuilds, EarlyArmingNeedsAProfileScaleOfAtLeastOneHundred) {
  if constexpr (!kEarly) GTEST_SKIP() << "early build only";
  for (int scale : {99, 100, 200}) {
    Vega v;
    v.reset();
    v.setParameter(0, 1);
    v.setParameter(5, scale);
    v.setParameter(6, 1);
    v.setParameter(7, 1);
    const std::vector<Bar> bars = testing::randomWalk(21, 3000);
    int entries = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
      feed(v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
      entries += v.value(14) != 0.0;
      if (v.armThreshold != 0.0) {
        ASSERT_EQ(v.armThreshold, (scale / 100) * plainAverage(v.widthSeries, 3));
      }
    }
    if (scale < 100)
      EXPECT_EQ(entries, 0);
    else
      EXPECT_GT(entries, 5) << scale;
  }
}

// Parameters 3, 4 and 10 are stored everywhere; only the early build uses 4 and 10.
TEST(VegaBuilds, StoredParametersTakeEffectOnlyWhereTheyAreUsed) {
  struct Case {
    int index;
    double value;
    bool changesOutputs;
    double stopFactor;  // 0: stops close by, so that the early tracker often needs arming again
  };
  for (const Case& c : {Case{3, 50, false, 1.0}, Case{4, 30, kEarly, 0.0}, Case{10, 3, kEarly, 1.0}}) {
    Vega base, other;
    for (Vega* v : {&base, &other}) {
      v->reset();
      v->setParameter(0, 1);
      v->setParameter(6, 1);
      v->setParameter(7, 1);
      v->setParameter(8, c.stopFactor);
    }
    other.setParameter(c.index, c.value);
    const std::vector<Bar> bars = testing::randomWalk(2, 2000);
    bool differed = false;
    for (size_t i = 0; i < bars.size(); ++i) {
      for (Vega* v : {&base, &other}) feed(*v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
      for (int index = 0; index <= 16; ++index) differed |= base.value(index) != other.value(index);
    }
    EXPECT_EQ(differed, c.changesOutputs) << c.index;
  }
}

}  // namespace
}  // namespace qvr
