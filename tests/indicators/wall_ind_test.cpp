#include "indicators/wall_ind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "core/catalog.h"
#include "output_view.h"
#include "swing_bars.h"

namespace qvr {
namespace {

using namespace testing;

struct DayBar {
  int bar, date;
  double open, high, low, close;
};

int feedDay(WallInd& w, const DayBar& b, bool calculate = true) {
  return w.setBar({b.bar, b.date, 0, b.open, b.high, b.low, b.close, 0, 0}, calculate);
}

// A day whose only bar spans 49.8 to 50.2 and closes at 50, then a new day opening
// at 50.1 and closing at 50: Hs = 50.2, Ls = 49.8, Cp = 50, O = 50.1, C0 = 50.
constexpr DayBar kTightDay{1, 1, 50, 50.2, 49.8, 50};
constexpr DayBar kTightNext{2, 2, 50.1, 50.3, 49.9, 50};

TEST(WallInd, TightWallIsShown) {
  const auto w = testing::created<WallInd>();
  feedDay(*w, kTightDay);
  EXPECT_FALSE(w->wallValid);  // the first range is built on zeros
  feedDay(*w, kTightNext);
  // P = 50, Q = (100 + 50.1) / 3; deviations 0.1 / 3, 0 and 0.1 with k = 2.
  ASSERT_TRUE(w->wallValid);
  EXPECT_EQ(w->value(0), 50.0);
  EXPECT_EQ(w->value(1), 50.1);
  EXPECT_NEAR(w->value(2), 16.0 / 9.0, 1e-12);
  EXPECT_EQ(w->value(3), 0.0);
  EXPECT_EQ(w->value(-1), 0.0);
}

struct WideCase {
  const char* name;
  double close;
  double score;
};

// Hs = 12, Ls = 8, Cp = 11, O = 10.5: lo = Q = 30.5 / 3, hi = Cp = 11.
class WallIndWide : public ::testing::TestWithParam<WideCase> {};

TEST_P(WallIndWide, WideWallIsStoredButHidden) {
  const WideCase c = GetParam();
  const auto w = testing::created<WallInd>();
  feedDay(*w, {1, 1, 10, 12, 8, 11});
  feedDay(*w, {2, 2, 10.5, 11, 10, c.close});
  EXPECT_FALSE(w->wallValid);
  EXPECT_EQ(w->wallLow, 30.5 / 3);
  EXPECT_EQ(w->wallHigh, 11.0);
  EXPECT_NEAR(w->wallScore, c.score, 1e-9 * c.score);
  for (int index : {0, 1, 2}) EXPECT_EQ(w->value(index), 0.0) << index;
}

INSTANTIATE_TEST_SUITE_P(Closes, WallIndWide,
                         ::testing::Values(WideCase{"percent_of_close", 10, 20000.0 / 9},
                                           WideCase{"zero_close", 0, 200.0 / 9}),
                         [](const ::testing::TestParamInfo<WideCase>& info) { return std::string(info.param.name); });

// The pivots, the mean deviation and the score are evaluated with the grouping
// written: (Cp + (Hs + Ls)) / 3, ((Hs + Ls) + O) / 3, ((d2 + d3) + d1) / 3 and
// ((m * k) * 100) * (a * k). These prices make every other grouping land on
// other bits.
TEST(WallInd, ReferencesAndScoreKeepTheirGrouping) {
  const double Hs = 52.77, Ls = 38.45, Cp = 64.43, O = 30.7, C0 = 44.18;
  const auto w = testing::created<WallInd>();
  feedDay(*w, {1, 1, 40, Hs, Ls, Cp});  // the first range end: this bar alone starts the next range
  feedDay(*w, {2, 2, O, 45, 30, C0});

  const double P = (Cp + (Hs + Ls)) / 3, Q = ((Hs + Ls) + O) / 3, k = 100 / C0;
  const double d1 = std::fabs(P - Q), d2 = std::fabs(P - Cp), d3 = std::fabs(P - O);
  const double m = std::max(d1, std::max(d2, d3));
  const double a = ((d2 + d3) + d1) / 3;
  const double score = ((m * k) * 100) * (a * k);
  ASSERT_NE(P, (Cp + Hs + Ls) / 3);
  ASSERT_NE(Q, (Hs + (Ls + O)) / 3);
  ASSERT_NE(a, (d1 + d2 + d3) / 3);
  ASSERT_NE(score, 100 * m * a * k * k);
  ASSERT_NE(score, (m * 100) * k * (a * k));

  EXPECT_EQ(w->wallScore, score);
  EXPECT_EQ(w->wallLow, std::min(std::min(O, P), std::min(Cp, Q)));
  EXPECT_EQ(w->wallHigh, std::max(std::max(O, P), std::max(Cp, Q)));
  EXPECT_FALSE(w->wallValid);  // far above the default limit
}

TEST(WallInd, UpdatesChangeNothingNotEvenThePreviousClose) {
  const auto w = testing::created<WallInd>();
  feedDay(*w, kTightDay);
  feedDay(*w, {1, 1, 40, 80, 20, 70});  // the same bar again: an update
  feedDay(*w, {1, 1, 40, 80, 20, 70}, false);
  EXPECT_EQ(w->previousClose, 50.0);
  EXPECT_EQ(w->range.runningHigh, 50.2);
  feedDay(*w, kTightNext);
  EXPECT_EQ(w->value(0), 50.0);
  EXPECT_EQ(w->value(1), 50.1);
  EXPECT_NEAR(w->value(2), 16.0 / 9.0, 1e-12);
}

TEST(WallInd, NegativeLimitHidesWallsFromTheNextRangeEnd) {
  const auto w = testing::created<WallInd>();
  feedDay(*w, kTightDay);
  feedDay(*w, kTightNext);
  w->setParameter(3, -0.5);
  EXPECT_EQ(w->value(0), 50.0);  // nothing recomputed until the next range end
  feedDay(*w, {3, 2, 50, 50.2, 49.9, 50});
  EXPECT_EQ(w->value(0), 50.0);  // same date: no range end
  feedDay(*w, {4, 3, 50, 50.1, 49.9, 50});
  EXPECT_FALSE(w->wallValid);
  EXPECT_EQ(w->value(0), 0.0);
  EXPECT_NE(w->wallLow, 0.0);  // mode 0 stores the wall all the same
}

TEST(WallInd, ParametersFollowTheirRules) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int index;
    double value;
    int mode, length, signalLevel;
    double limit;
  };
  const Case cases[] = {
      {0, 1, 1, 5, 1, 10},        {0, 1.5, 1, 5, 1, 10},  {0, 2, 0, 5, 1, 10},    {0, -1, 0, 5, 1, 10},
      {0, 0.99, 0, 5, 1, 10},     {0, kNaN, 0, 5, 1, 10}, {0, 1e10, 0, 5, 1, 10}, {1, 1000, 0, 299, 1, 10},
      {1, 0, 0, 1, 1, 10},        {2, 7, 0, 5, 3, 10},    {2, 0.5, 0, 5, 1, 10},  {3, -5, 0, 5, 1, -5},
      {3, 1e308, 0, 5, 1, 1e308}, {4, 1, 0, 5, 1, 10},    {-1, 1, 0, 5, 1, 10},
  };
  for (const Case& c : cases) {
    const auto w = testing::created<WallInd>();
    w->setParameter(c.index, c.value);
    EXPECT_EQ(w->wallMode, c.mode) << c.index << " = " << c.value;
    EXPECT_EQ(w->range.detector.length(), c.length) << c.index << " = " << c.value;
    EXPECT_EQ(w->range.signalLevel, c.signalLevel) << c.index << " = " << c.value;
    EXPECT_EQ(w->wallLimit, c.limit) << c.index << " = " << c.value;
  }
  const auto w = testing::created<WallInd>();
  w->setParameter(3, kNaN);
  EXPECT_TRUE(std::isnan(w->wallLimit));
}

// Swing mode on a slow walk near 1000, where the open of each bar is the close
// before it. Ranges whose bars hug the closing price give walls far below the
// limit; ranges lifted well above it give walls far above it, which are dropped.
TEST(WallInd, SwingModeDropsWallsAboveTheLimit) {
  std::vector<Bar> bars = randomWalk(17, 3000, 1000, 0.5);
  const std::vector<size_t> events = swingEvents(bars, 5, 1);
  ASSERT_GT(events.size(), 40u);
  std::vector<bool> wide(events.size());
  for (size_t k = 1; k < events.size(); ++k) {
    wide[k] = k % 3 == 0 || k % 7 == 0;
    const double cp = bars[events[k] - 1].close;
    for (size_t j = events[k - 1]; j < events[k]; ++j) {
      bars[j].high = wide[k] ? cp + 50 : cp + 0.01;
      bars[j].low = wide[k] ? cp + 30 : cp - 0.01;
    }
  }

  const auto w = testing::created<WallInd>();
  w->setParameter(0, 1);
  size_t next = 0;
  int dropped = 0, taken = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    const double low = w->value(0), high = w->value(1), score = w->value(2);
    feedNth(*w, i, bars[i], static_cast<int>(i));  // a new date on every bar: ignored in mode 1
    const bool ends = next < events.size() && events[next] == i;
    if (ends && next > 0 && !wide[next]) {
      ASSERT_TRUE(w->wallValid) << i;
      EXPECT_LE(w->value(0), bars[i - 1].close) << i;
      EXPECT_GE(w->value(1), bars[i - 1].close) << i;
      EXPECT_LT(w->value(1) - w->value(0), 0.1) << i;
      EXPECT_LT(w->value(2), 1.0) << i;
      ++taken;
    } else {
      // Wide walls, the first range (built on zeros) and bars inside a range
      // leave the outputs as they were.
      ASSERT_EQ(w->value(0), low) << i;
      ASSERT_EQ(w->value(1), high) << i;
      ASSERT_EQ(w->value(2), score) << i;
      dropped += ends;
    }
    next += ends;
  }
  EXPECT_GT(taken, 10);
  EXPECT_GT(dropped, 10);
}

TEST(WallInd, DetectorIsFedInSwingModeOnly) {
  const std::vector<Bar> bars = randomWalk(3, 300);
  const auto w = testing::created<WallInd>();
  for (size_t i = 0; i < 100; ++i) feedNth(*w, i, bars[i], static_cast<int>(i / 10));
  EXPECT_EQ(w->range.detector.barsSeen(), 0);
  w->setParameter(0, 1);
  for (size_t i = 100; i < 200; ++i) feedNth(*w, i, bars[i], static_cast<int>(i / 10));
  EXPECT_EQ(w->range.detector.barsSeen(), 100);
  w->setParameter(0, 0);
  for (size_t i = 200; i < 300; ++i) feedNth(*w, i, bars[i], static_cast<int>(i / 10));
  EXPECT_EQ(w->range.detector.barsSeen(), 100);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(WallInd, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<WallInd>(
      [](const WallInd& x, int i) {
        if (!x.wallValid) return 0.0;
        return i == 0 ? x.wallLow : i == 1 ? x.wallHigh : i == 2 ? x.wallScore : 0.0;
      },
      {{3, 1e9}});
}

}  // namespace
}  // namespace qvr
