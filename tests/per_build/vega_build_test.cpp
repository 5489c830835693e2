#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/build.h"
#include "indicators/vega.h"
#include "per_build/vega_bars.h"
#include "support/bars.h"

// VEGA's parameters and levels in each build: the early build has its own
// parameter ranges, ATR-based stops and the width series that arms the tracker.
namespace qvr {
namespace {

using testing::Bar;
using testing::feedWithVolume;
using testing::plainAverage;
using testing::volumeOf;

constexpr bool kEarly = kBuild == Build::Early;

TEST(VegaBuilds, ParameterRangesAndDefaults) {
  struct Case {
    int index;
    double value;
    double standard;  // stored value outside the early build
    double early;
  };
  const Case cases[] = {{8, 60, 3, 50}, {8, -1, -1, 0}, {8, -5, -3, 0}, {9, 51, 3, 50}, {9, -0.5, -0.5, 0}};
  for (const Case& c : cases) {
    const auto v = testing::created<Vega>();
    v->setParameter(c.index, c.value);
    EXPECT_EQ(c.index == 8 ? v->stopFactor : v->targetPercent, kEarly ? c.early : c.standard) << c.index;
  }
  const auto v = testing::created<Vega>();
  EXPECT_EQ(v->stopFactor, kEarly ? 2.5 : 1.0);
  EXPECT_EQ(v->levelMode, kEarly ? 0 : 1);  // the early build has no parameter 17
  v->setParameter(17, kEarly ? 1 : 0);
  EXPECT_EQ(v->levelMode, 0);
}

TEST(VegaBuilds, TrueRangesAreStoredOnlyInTheEarlyBuild) {
  const auto v = testing::created<Vega>();
  feedWithVolume(*v, 1, {10, 12, 9, 11});  // no previous close yet: it reads 0.0
  feedWithVolume(*v, 2, {11, 11.5, 10.5, 11});
  feedWithVolume(*v, 3, {14, 15, 13.5, 14.5});  // gap up: the previous close is the low end
  feedWithVolume(*v, 4, {9, 9.5, 8, 9});        // gap down: the previous close is the high end
  feedWithVolume(*v, 4, {9, 10, 8.5, 9.2});     // an update replaces the newest
  const double expected[] = {6, 4, 1, 12, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(v->trueRangeSeries.at(k), kEarly ? expected[k] : 0.0) << k;
}

// Every calculation checked against the value area it started from.
TEST(VegaBuilds, EarlyLevelsUseTheValueAreaBeforeTheRebuild) {
  const auto v = testing::created<Vega>();
  v->setParameter(0, 1);
  v->setParameter(1, 5);
  v->setParameter(4, 4);
  v->setParameter(10, 9);
  v->setParameter(9, 1.5);
  const std::vector<Bar> bars = testing::randomWalk(5, 1500);
  int changes = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double upperBefore = v->profileUpper, peakBefore = v->profilePeak, lowerBefore = v->profileLower;
    const double width0 = v->widthSeries.at(0), width1 = v->widthSeries.at(1);
    const bool newBar = i % 3 == 0;
    feedWithVolume(*v, static_cast<int>(i / 3) + 1, bars[i], volumeOf(i));  // each bar number calculated three times
    const double U = v->profileUpper, Lo = v->profileLower;
    const bool changed = U != upperBefore || v->profilePeak != peakBefore || Lo != lowerBefore;
    if constexpr (kEarly) {
      const double atr = plainAverage(v->trueRangeSeries, 9);
      const double p = 1.5 * 0.01;
      ASSERT_EQ(v->longTarget, p * U + U) << i;
      ASSERT_EQ(v->longStop, (Lo + lowerBefore) * 0.5 - atr * 2.5) << i;
      ASSERT_EQ(v->shortTarget, Lo - p * Lo) << i;
      ASSERT_EQ(v->shortStop, (U + upperBefore) * 0.5 + atr * 2.5) << i;
      // A change pushes the width on a new bar and replaces the newest on an update.
      ASSERT_EQ(v->widthSeries.at(0), changed ? std::fabs(U - Lo) : width0) << i;
      ASSERT_EQ(v->widthSeries.at(1), changed && newBar ? width0 : width1) << i;
      if (changed) {
        ASSERT_EQ(v->armThreshold, 1 * plainAverage(v->widthSeries, 4)) << i;
      }
    } else {
      ASSERT_EQ(v->widthSeries.at(0), 0.0);
      ASSERT_EQ(v->armThreshold, 0.0);
    }
    changes += changed;
  }
  EXPECT_GT(changes, 100);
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
    const auto madeBase = testing::created<Vega>(), madeOther = testing::created<Vega>();
    Vega &base = *madeBase, &other = *madeOther;
    for (Vega* v : {&base, &other}) {
      v->setParameter(0, 1);
      v->setParameter(6, 1);
      v->setParameter(7, 1);
      v->setParameter(8, c.stopFactor);
    }
    other.setParameter(c.index, c.value);
    const std::vector<Bar> bars = testing::randomWalk(2, 2000);
    bool differed = false;
    for (size_t i = 0; i < bars.size(); ++i) {
      for (Vega* v : {&base, &other}) feedWithVolume(*v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
      for (int index = 0; index <= 16; ++index) differed |= base.value(index) != other.value(index);
    }
    EXPECT_EQ(differed, c.changesOutputs) << c.index;
  }
}

}  // namespace
}  // namespace qvr
