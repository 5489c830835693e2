#include "components/swing_detector.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <vector>

#include "support/bars.h"

namespace qvr {
namespace {

// Feeds bars whose open and close are both the given mid price.
void feedMids(SwingDetector& d, const std::vector<double>& mids) {
  for (double m : mids) d.update(m, m);
}

TEST(SwingDetector, WarmUpThenFirstRsiFromPlainMeans) {
  SwingDetector d;
  EXPECT_EQ(d.length(), 5);
  const double mids[] = {10, 11, 10.5, 12, 11, 13};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d.update(mids[i], mids[i]), 0);
    EXPECT_EQ(d.lastRsi(), 0.0) << i;
    EXPECT_FALSE(std::signbit(d.lastRsi()));
  }
  d.update(mids[5], mids[5]);
  // Changes +1, -0.5, +1.5, -1, +2: the first averages are the plain sums over 5.
  const double up = (0.0 + 1 + 0 + 1.5 + 0 + 2) / 5;
  const double down = (0.0 + 0 + 0.5 + 0 + 1 + 0) / 5;
  EXPECT_EQ(d.lastRsi(), (up * 100) / (down + up));
  EXPECT_EQ(d.changeCount(), 5);
  EXPECT_EQ(d.barsSeen(), 6);
}

TEST(SwingDetector, WilderStepAfterTheFirstMean) {
  SwingDetector d;
  d.setLength(2);
  feedMids(d, {10, 12, 11, 14});
  // Changes +2, -1, +3 with length 2.
  double upSum = 0 + 2.0 + 0, upAvg = upSum / 2;
  double downSum = 0 + 0.0 + 1, downAvg = downSum / 2;
  upSum = upSum + 3 - upAvg;
  upAvg = upSum / 2;
  downSum = downSum + 0 - downAvg;
  downAvg = downSum / 2;
  EXPECT_EQ(d.lastRsi(), (upAvg * 100) / (downAvg + upAvg));
}

TEST(SwingDetector, OneWayAndFlatPrices) {
  SwingDetector rising, falling, flat;
  for (int i = 0; i < 60; ++i) {
    rising.update(100 + i, 101 + i);
    falling.update(100 - i, 99 - i);
    EXPECT_EQ(flat.update(50, 50), 0);
    if (i >= 5) {
      EXPECT_DOUBLE_EQ(rising.lastRsi(), 100.0) << i;
      EXPECT_EQ(falling.lastRsi(), 0.0) << i;
      EXPECT_TRUE(std::isnan(flat.lastRsi())) << i;  // 0 * 100 / 0
    }
  }
}

TEST(SwingDetector, UpdatesReplaceTheNewestChange) {
  SwingDetector d;
  feedMids(d, {10, 11, 12, 11, 13, 12, 14});
  const int64_t count = d.changeCount();
  const int seen = d.barsSeen();
  d.updateBar(9, 9, false);
  d.updateBar(15, 16, false);
  EXPECT_EQ(d.changeCount(), count);
  EXPECT_EQ(d.barsSeen(), seen + 2);

  // Past the warm-up the RSI depends only on the changes: those of a detector that
  // saw the final value of the newest bar.
  SwingDetector fresh;
  feedMids(fresh, {10, 11, 12, 11, 13, 12});
  fresh.update(15, 16);
  EXPECT_EQ(d.lastRsi(), fresh.lastRsi());
}

TEST(SwingDetector, UpdateOfTheFirstBarAddsNoChange) {
  SwingDetector d;
  d.updateBar(10, 10, false);
  EXPECT_EQ(d.changeCount(), 0);
  d.updateBar(11, 11, false);
  // The second feed compares with the slot before, never written: one change.
  EXPECT_EQ(d.changeCount(), 1);
  d.updateBar(12, 12, false);
  EXPECT_EQ(d.changeCount(), 1);
}

TEST(SwingDetector, LengthIsAtLeastOne) {
  struct Case {
    int request, length;
  };
  for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{INT_MIN, 1}, Case{1, 1}, Case{12, 12}, Case{299, 299}}) {
    SwingDetector d;
    d.setLength(c.request);
    EXPECT_EQ(d.length(), c.length) << c.request;
  }
}

TEST(SwingDetector, SetLengthRestartsWarmUpAndForgetsSwingsButKeepsChanges) {
  SwingDetector d;
  testing::Random random(5);
  double level = 100;
  while (d.pattern().troughRsi == 0 || d.pattern().peakRsi == 0) {
    level += random.normal();
    d.update(level, level);
  }
  const int64_t count = d.changeCount();
  d.setLength(3);
  EXPECT_EQ(d.barsSeen(), 0);
  EXPECT_EQ(d.pattern().troughRsi, 0);
  EXPECT_EQ(d.pattern().troughPrice, 0);
  EXPECT_EQ(d.pattern().peakRsi, 0);
  EXPECT_EQ(d.pattern().peakPrice, 0);
  EXPECT_EQ(d.changeCount(), count);

  // The first feed after it appends no change; then one per feed again. The
  // first three feeds are the warm-up of length 3.
  d.update(level, level);
  EXPECT_EQ(d.changeCount(), count);
  EXPECT_EQ(d.lastRsi(), 0.0);
  for (int i = 1; i <= 2; ++i) {
    d.update(level + i, level + i);
    EXPECT_EQ(d.lastRsi(), 0.0) << i;
  }
  d.update(level + 9, level + 9);
  EXPECT_EQ(d.changeCount(), count + 3);
  EXPECT_NE(d.lastRsi(), 0.0);
}

TEST(SwingDetector, NaNPriceSilencesTheCodes) {
  SwingDetector d;
  testing::Random random(3);
  double level = 100;
  for (int i = 0; i < 200; ++i) {
    level += random.normal();
    d.update(level, level);
  }
  d.update(NAN, level);
  for (int i = 0; i < 500; ++i) {
    level += random.normal();
    EXPECT_EQ(d.update(level, level), 0) << i;
    EXPECT_TRUE(std::isnan(d.lastRsi())) << i;  // the NaN stays in both Wilder sums
  }
}

}  // namespace
}  // namespace qvr
