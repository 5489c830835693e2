#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/build.h"
#include "indicators/vega.h"
#include "per_build/vega_bars.h"
#include "support/bars.h"

// VEGA in the early build: stops an ATR multiple beyond the boundaries, and the
// width series that arms the tracker.
namespace qvr {
namespace {

static_assert(kBuild == Build::Early, "the early build's tests link only the early build");

using testing::Bar;
using testing::feedWithVolume;
using testing::plainAverage;
using testing::volumeOf;

struct AtrCase {
  int atrLength;
  double atr;
};

TEST(VegaBuilds, EarlyStopsLieAnAtrMultipleBeyondTheBoundaries) {
  // True ranges 6, 4, 1, 12 (newest first) from the bars fed below.
  for (const AtrCase& c : {AtrCase{1, 6.0}, AtrCase{2, 5.0}, AtrCase{4, 23.0 / 4}, AtrCase{100, 23.0 / 100}}) {
    const auto v = testing::created<Vega>();
    v->setParameter(0, 299);  // no rebuild: U and Lo stay as set, before and after
    v->setParameter(10, c.atrLength);
    v->profileUpper = 110;
    v->profileLower = 90;
    feedWithVolume(*v, 1, {10, 12, 9, 11});
    feedWithVolume(*v, 2, {11, 11.5, 10.5, 11});
    feedWithVolume(*v, 3, {14, 15, 13.5, 14.5});
    feedWithVolume(*v, 4, {9, 9.5, 8, 9});
    feedWithVolume(*v, 4, {9, 10, 8.5, 9.2});
    const double p = 0.25 * 0.01;
    EXPECT_EQ(v->longTarget, p * 110 + 110);
    EXPECT_EQ(v->shortTarget, 90 - p * 90);
    EXPECT_EQ(v->longStop, (90.0 + 90.0) * 0.5 - c.atr * 2.5) << c.atrLength;
    EXPECT_EQ(v->shortStop, (110.0 + 110.0) * 0.5 + c.atr * 2.5) << c.atrLength;
  }
}

// A rebuild that moves only the peak also counts as a change of the value area.
// The second instance is given, before its calculation, the boundaries the
// rebuild is about to produce and another peak.
TEST(VegaBuilds, APeakMoveAloneStoresTheWidth) {
  const auto madeLeader = testing::created<Vega>(), madeFollower = testing::created<Vega>();
  Vega &leader = *madeLeader, &follower = *madeFollower;
  for (Vega* v : {&leader, &follower}) {
    v->setParameter(0, 1);
  }
  const std::vector<Bar> bars = testing::randomWalk(5, 600);
  int checked = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double upperBefore = leader.profileUpper, lowerBefore = leader.profileLower;
    feedWithVolume(leader, static_cast<int>(i) + 1, bars[i], volumeOf(i));
    const bool rebuilt = leader.profileUpper != upperBefore || leader.profileLower != lowerBefore;
    if (rebuilt && i > 50) {
      follower.profileUpper = leader.profileUpper;
      follower.profileLower = leader.profileLower;
      follower.profilePeak = leader.profilePeak + 1.0;
    }
    const double width0 = follower.widthSeries.at(0);
    feedWithVolume(follower, static_cast<int>(i) + 1, bars[i], volumeOf(i));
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
  const auto madeHeld = testing::created<Vega>(), madeLonger = testing::created<Vega>(),
             madeShorter = testing::created<Vega>();
  Vega &held = *madeHeld, &longer = *madeLonger, &shorter = *madeShorter;
  for (Vega* v : {&held, &longer, &shorter}) {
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
    for (Vega* v : {&held, &longer, &shorter}) feedWithVolume(*v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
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
  for (int scale : {99, 100, 200}) {
    const auto v = testing::created<Vega>();
    v->setParameter(0, 1);
    v->setParameter(5, scale);
    v->setParameter(6, 1);
    v->setParameter(7, 1);
    const std::vector<Bar> bars = testing::randomWalk(21, 3000);
    int entries = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
      feedWithVolume(*v, static_cast<int>(i) + 1, bars[i], volumeOf(i));
      entries += v->value(14) != 0.0;
      if (v->armThreshold != 0.0) {
        // NOLINTNEXTLINE(bugprone-integer-division): the scale's whole hundreds, as the class takes them
        ASSERT_EQ(v->armThreshold, (scale / 100) * plainAverage(v->widthSeries, 3));
      }
    }
    if (scale < 100)
      EXPECT_EQ(entries, 0);
    else
      EXPECT_GT(entries, 5) << scale;
  }
}

}  // namespace
}  // namespace qvr
