#include "indicators/vega.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "components/price_profile.h"
#include "components/swing_detector.h"
#include "indicators/swing_bars.h"
#include "output_view.h"

// VEGA in the standard build (this program links it). The early build's
// parameters and levels are tested in per_build/.
namespace qvr {
namespace {

using testing::Bar;
using testing::feedWithVolume;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The stored value of a parameter.
double stored(const Vega& v, int index) {
  // The integer members widen to double without loss, so one return type serves both kinds. An
  // index without a parameter gives NaN, which compares unequal to everything and so fails an
  // EXPECT_EQ.
  switch (index) {
    case 0: return v.signalLevel;
    case 1: return v.swingLength;
    case 3: return v.parameter3;
    case 4: return v.widthLength;
    case 5: return v.profileScale;
    case 6: return v.tracker.longEnabled;
    case 7: return v.tracker.shortEnabled;
    case 8: return v.stopFactor;
    case 9: return v.targetPercent;
    case 10: return v.atrLength;
    case 11: return v.tracker.stopOnExtreme;
    case 17: return v.levelMode;
    default: return kNaN;
  }
}

// Must list the same indexes as the cases of stored(), in the order of the defaults array below,
// since the two arrays are walked with one counter.
constexpr int kParameterIndexes[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 17};

// Every row's default, both sides off included; the detector keeps its
// construction length of 5, not parameter 1's default of 7, until the host sets it.
// An instance created after another one was changed starts from the rows'
// defaults all the same, and its detector at its constructed length.
TEST(Vega, ResetSetsEveryRowDefaultAndLeavesTheDetector) {
  const auto v = testing::created<Vega>();
  const double defaults[] = {2, 7, 7, 3, 100, 0, 0, 1.0, 0.25, 27, 0, 1};
  for (size_t i = 0; i < std::size(kParameterIndexes); ++i)
    EXPECT_EQ(stored(*v, kParameterIndexes[i]), defaults[i]) << kParameterIndexes[i];
  EXPECT_EQ(v->detector.length(), 5);
  for (int index : kParameterIndexes) v->setParameter(index, index == 8 || index == 9 ? -2.0 : 0.0);
  // The loop's 0 equals the default of both side switches, so they need a 1 to be moved off it.
  v->setParameter(6, 1);
  v->setParameter(7, 1);
  const auto next = testing::created<Vega>();
  for (size_t i = 0; i < std::size(kParameterIndexes); ++i)
    EXPECT_EQ(stored(*next, kParameterIndexes[i]), defaults[i]) << kParameterIndexes[i];
}

// The count and the outputs start cleared, and the fed bars move them.
TEST(Vega, ResetClearsTheOutputsAndTheCount) {
  const auto v = testing::created<Vega>();
  EXPECT_EQ(v->barCount, 0);
  EXPECT_EQ(v->value(2), -1.0);
  for (int i = 4; i <= 13; ++i) EXPECT_EQ(v->value(i), 0.0) << i;
  EXPECT_EQ(v->tracker.inPosition, 0);
  EXPECT_EQ(v->tracker.longOpen, 0);
  v->setParameter(6, 1);
  const Bar bar{10, 11, 9, 10.5};
  for (int n = 1; n <= 3; ++n) feedWithVolume(*v, n, bar);
  ASSERT_EQ(v->barCount, 3);
  // The levels are still 0, so the close of 10.5 opens a long on the first bar at its open. This
  // proves that the zeros checked above can change.
  ASSERT_EQ(v->value(6), 10.0);
}

struct ParameterCase {
  int index;
  double value;
  double expected;
};

TEST(Vega, ADoubleParameterKeepsANaN) {
  const auto v = testing::created<Vega>();
  // Unlike the integer rows, which turn NaN into their lower bound, this one passes it through the
  // clamp.
  v->setParameter(8, kNaN);
  EXPECT_TRUE(std::isnan(v->stopFactor));
}

TEST(Vega, OnlyParameterOneSetsTheDetectorLength) {
  const auto v = testing::created<Vega>();
  EXPECT_EQ(v->detector.length(), 5);  // reset leaves the constructed length
  EXPECT_EQ(v->swingLength, 7);
  // One call must move both lengths: the detector uses its own, while the value area is built over
  // swingLength bars.
  v->setParameter(1, 9);
  EXPECT_EQ(v->detector.length(), 9);
  EXPECT_EQ(v->swingLength, 9);
}

TEST(Vega, OutputsOutsideTheTrackerAnswerTheirFixedValues) {
  const auto v = testing::created<Vega>();
  feedWithVolume(*v, 1, {10, 11, 9, 10.5});
  EXPECT_EQ(v->value(0), 0.0);
  EXPECT_EQ(v->value(1), 0.0);
  EXPECT_EQ(v->value(2), -1.0);
  EXPECT_EQ(v->value(3), 0.0);
  // The bar's high and low are published even though neither side is enabled.
  EXPECT_EQ(v->value(9), 11.0);
  EXPECT_EQ(v->value(10), 9.0);
  for (int index : {17, -1, 100, INT_MIN, INT_MAX}) EXPECT_EQ(v->value(index), 0.0) << index;
}

struct LevelCase {
  double upper, lower, stopFactor, targetPercent;
  int levelMode;
  double longStop, shortStop;
};

// Stops for U 110, Lo 90 (width 20) and the rules of both level modes.
TEST(Vega, LevelsFollowTheValueAreaAndTheLevelMode) {
  const LevelCase cases[] = {
      {110, 90, 1.0, 0.25, 1, 90, 110},  {110, 90, 3.0, 0.25, 1, 50, 150}, {110, 90, -3.0, 0.25, 1, 170, 30},
      {110, 90, 0.5, -3.0, 1, 100, 100}, {110, 90, 1.0, 0.25, 0, 150, 50}, {110, 90, -3.0, 0.25, 0, 170, 30},
      {110, 90, 0.0, 0.25, 0, 150, 50},  {110, 90, 2.0, 1.5, 0, 150, 50},  {110, 90, -1.0, 0.25, 0, 150, 50},
      {110, 90, -2.5, 0.25, 0, 160, 40}, {90, 110, 1.0, 0.25, 1, 70, 130}, {0, 0, 1.0, 0.25, 1, 0, 0},
      {0, 0, 1.0, 0.25, 0, 0, 0},
  };
  for (const LevelCase& c : cases) {
    const auto v = testing::created<Vega>();
    v->setParameter(0, 299);  // no swing code qualifies: the value area stays as set
    v->setParameter(8, c.stopFactor);
    v->setParameter(9, c.targetPercent);
    v->setParameter(17, c.levelMode);
    v->profileUpper = c.upper;
    v->profileLower = c.lower;
    feedWithVolume(*v, 1, {100, 101, 99, 100});
    const double p = c.targetPercent * 0.01;
    EXPECT_EQ(v->longTarget, p * c.upper + c.upper);
    EXPECT_EQ(v->shortTarget, c.lower - p * c.lower);
    EXPECT_EQ(v->longStop, c.longStop) << c.stopFactor << " mode " << c.levelMode;
    EXPECT_EQ(v->shortStop, c.shortStop) << c.stopFactor << " mode " << c.levelMode;
  }
}

struct ProfileCase {
  int signalLevel;
  int swingLength;  // 0: parameter 1 never set, the detector keeps length 5
  int profileScale;
};

// The value area against a detector and a profile of its own, fed the same bars
// (every third bar updated once more with other values).
TEST(Vega, TheValueAreaIsRebuiltOnEveryQualifyingSwing) {
  const ProfileCase cases[] = {{2, 7, 100}, {1, 3, 1}, {3, 20, 299}, {1, 299, 100}, {2, 0, 100}};
  for (const ProfileCase& c : cases) {
    const auto v = testing::created<Vega>();
    // Starts with length 5 like the indicator's own detector, so the case with swingLength 0 needs
    // no call to match it.
    SwingDetector reference;
    v->setParameter(0, c.signalLevel);
    if (c.swingLength > 0) {
      v->setParameter(1, c.swingLength);
      reference.setLength(c.swingLength);
    }
    v->setParameter(5, c.profileScale);
    const std::vector<Bar> bars = testing::randomWalk(17, 1200);
    // Kept outside the loop, because a bar without a qualifying swing must leave the previous
    // value area in place.
    double upper = 0, peak = 0, lower = 0;
    int rebuilds = 0;
    for (size_t i = 0; i < bars.size(); ++i) {
      const int n = static_cast<int>(i / 2) + 1;  // pairs of bars share a number: the second is an update
      const bool newBar = i % 2 == 0;
      const Bar& b = bars[i];
      feedWithVolume(*v, n, b, 100 + static_cast<double>(i % 7) * 50);
      // The reference has to see each bar, updates included, or its state would drift from the
      // indicator's detector.
      if (std::abs(reference.updateBar(b.open, b.close, newBar)) >= c.signalLevel) {
        double hist[11];
        double low = 0, high = 0;
        // Runs after the feed, so the bars read from v already include the current one. The length
        // is swingLength even where the detector still has 5: the last case builds over 7 bars.
        PriceProfile::accumulate(*v, hist, 10, v->swingLength, 0, c.profileScale, low, high);
        PriceProfile::valueArea(hist, 10, low, high, upper, peak, lower);
        ++rebuilds;
      }
      ASSERT_EQ(v->profileUpper, upper) << i;
      ASSERT_EQ(v->profilePeak, peak) << i;
      ASSERT_EQ(v->profileLower, lower) << i;
    }
    // Without rebuilds the loop would compare zeros with zeros and pass.
    EXPECT_GT(rebuilds, 5) << c.signalLevel << " " << c.swingLength;
  }
}

TEST(Vega, ASignalLevelAboveThreeKeepsTheValueAreaAtZero) {
  const auto v = testing::created<Vega>();
  v->setParameter(0, 4);
  const std::vector<Bar> bars = testing::randomWalk(17, 600);
  for (size_t i = 0; i < bars.size(); ++i) feedWithVolume(*v, static_cast<int>(i) + 1, bars[i]);
  EXPECT_EQ(v->profileUpper, 0.0);
  EXPECT_EQ(v->profilePeak, 0.0);
  EXPECT_EQ(v->profileLower, 0.0);
  for (double level : {v->longTarget, v->longStop, v->shortTarget, v->shortStop}) EXPECT_EQ(level, 0.0);
}

// With every level at 0.0 the first positive close opens a long at its open (or
// at 0.0), and its target 0.0 is reached at once.
TEST(Vega, BeforeTheFirstSwingAPositiveCloseOpensALong) {
  for (const double open : {10.0, 0.0, -2.0}) {
    const auto v = testing::created<Vega>();
    // No swing qualifies at 299, so the value area and the levels made from it stay 0.
    v->setParameter(0, 299);
    v->setParameter(6, 1);
    feedWithVolume(*v, 1, {open, 11, -3, 10.5});
    EXPECT_EQ(v->value(12), 3.0);
    EXPECT_EQ(v->value(14), 1.0);
    // The entry price is the boundary 0.0 unless the bar opened above it, so an open of -2.0 still
    // enters at 0.0.
    EXPECT_EQ(v->value(6), open > 0.0 ? open : 0.0);
    EXPECT_EQ(v->value(7), 0.0);
    EXPECT_EQ(v->value(11), 0.0);
    EXPECT_TRUE(v->tracker.targetReached);
    feedWithVolume(*v, 2, {10, 11, 9, 10.5});
    // The target is already reached, so a close below U would exit; 10.5 is above 0 and the long
    // is held.
    EXPECT_EQ(v->value(12), 4.0);
  }
}

TEST(Vega, WithTheDefaultsOnlyTheBarAndTheStateCodeChange) {
  const auto v = testing::created<Vega>();
  const std::vector<Bar> bars = testing::randomWalk(3, 800);
  for (size_t i = 0; i < bars.size(); ++i) {
    feedWithVolume(*v, static_cast<int>(i) + 1, bars[i]);
    // Stop and target outputs 7 and 11 belong to an open position, so they stay 0 while the
    // indicator's own levels move.
    for (int index : {4, 5, 6, 7, 8, 11, 14, 15, 16}) ASSERT_EQ(v->value(index), 0.0) << i << " " << index;
    ASSERT_EQ(v->value(9), bars[i].high);
    ASSERT_EQ(v->value(10), bars[i].low);
    ASSERT_EQ(v->value(12), 2.0);
    ASSERT_EQ(v->value(13), 2.0);
  }
  EXPECT_NE(v->profileUpper, 0.0);  // the value area moved all the same
}

TEST(Vega, StoringWithoutCalculationLeavesEverythingAsItWas) {
  const auto v = testing::created<Vega>();
  v->setParameter(6, 1);
  feedWithVolume(*v, 1, {10, 11, 9, 10.5});
  // The last argument stores the bar without calculating, so the count, the detector and the
  // published high stay those of bar 1.
  feedWithVolume(*v, 2, {20, 21, 19, 20.5}, 100, false);
  EXPECT_EQ(v->barCount, 1);
  EXPECT_EQ(v->detector.barsSeen(), 1);
  EXPECT_EQ(v->value(9), 11.0);
}

TEST(Vega, TheCalculationCountWrapsInsteadOfOverflowing) {
  const auto v = testing::created<Vega>();
  // Set directly to reach the limit in one bar. Overflow of a signed int is undefined in C++, so a
  // plain increment could not guarantee this result.
  v->barCount = INT_MAX;
  feedWithVolume(*v, 1, {10, 11, 9, 10.5});
  EXPECT_EQ(v->barCount, INT_MIN);
}

TEST(Vega, HostileBarsAndParametersAreCalculated) {
  const double values[] = {kNaN, std::numeric_limits<double>::infinity(), -1e308, 1e308, 0.0};
  const auto v = testing::created<Vega>();
  v->setParameter(6, 1);
  v->setParameter(7, 1);
  v->setParameter(0, 1);
  v->setParameter(1, 1);
  v->setParameter(5, 1e308);
  v->setParameter(11, 1);
  int n = 0;
  // The 25 pairs are each fed as a new bar and then, under the same number, as an update with the
  // values swapped, so both paths of the detector and the tracker meet them.
  for (double x : values)
    for (double y : values) {
      feedWithVolume(*v, ++n, {x, y, x, y}, y);
      feedWithVolume(*v, n, {y, x, y, x}, x);
      // State codes are compared because they stay ordinary numbers; a price may be NaN here, and
      // NaN does not equal itself.
      EXPECT_EQ(v->value(12), v->value(13));
    }
  feedWithVolume(*v, ++n, {kNaN, kNaN, kNaN, kNaN});
  EXPECT_TRUE(std::isnan(v->value(9)));
}

double vegaTracker(const VegaPositionTracker& t, int i) {
  const double named[] = {t.longExitPrice,
                          t.shortExitPrice,
                          t.longEntryPrice,
                          t.stopOutput,
                          t.shortEntryPrice,
                          t.barHigh,
                          t.barLow,
                          t.targetOutput,
                          static_cast<double>(t.stateCode),
                          static_cast<double>(t.stateCodeCopy),
                          static_cast<double>(t.entrySignal),
                          static_cast<double>(t.managed),
                          static_cast<double>(t.managedCopy)};
  return i >= 4 && i <= 16 ? named[i - 4] : 0.0;
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(Vega, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<Vega>([](const Vega& x, int i) { return i == 2 ? x.output2 : vegaTracker(x.tracker, i); },
                                  {{6, 1}, {7, 1}, {1, 3}, {0, 1}});
}

}  // namespace
}  // namespace qvr
