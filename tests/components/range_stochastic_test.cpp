#include "components/range_stochastic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace qvr {
namespace {

// Runs one period: the first value opens it, the others widen it.
void runPeriod(RangeStochastic& s, std::initializer_list<double> values, int32_t count = 20) {
  bool first = true;
  for (double x : values) {
    s.update(x, count, first);
    first = false;
  }
}

TEST(RangeStochastic, StartsWithTheRangeZeroToOne) {
  RangeStochastic s;
  for (double x : {0.25, -3.0, 7.5, 0.0, 1.0}) EXPECT_EQ(s.update(x, 5, false), x);
}

TEST(RangeStochastic, FirstNewPeriodAfterResetBuildsAZeroWidthRange) {
  RangeStochastic s;
  EXPECT_EQ(s.update(42.0, 5, true), 0.0);
  EXPECT_EQ(s.rangeLow, 0.0);
  EXPECT_EQ(s.rangeHigh, 0.0);
}

TEST(RangeStochastic, ValuesBeforeTheFirstPeriodWidenFromZero) {
  struct Case {
    std::initializer_list<double> before;
    double low, high;
  };
  for (const Case& c : {Case{{3.0, 5.0}, 0.0, 5.0}, Case{{-2.0, -4.0}, -4.0, 0.0}, Case{{-1.0, 6.0}, -1.0, 6.0}}) {
    RangeStochastic s;
    for (double x : c.before) s.update(x, 1, false);
    const double x = 2.5;
    EXPECT_EQ(s.update(x, 1, true), (x - c.low) / (c.high - c.low));
    EXPECT_EQ(s.rangeLow, c.low);
    EXPECT_EQ(s.rangeHigh, c.high);
  }
}

// Twenty-two periods, the period k back from the newest holding -k and k: the
// range over the newest n periods is -n to n.
RangeStochastic nestedPeriods() {
  RangeStochastic s;
  for (int k = 22; k >= 1; --k) runPeriod(s, {static_cast<double>(-k), static_cast<double>(k)});
  return s;
}

TEST(RangeStochastic, PeriodCountIsBroughtIntoOneToTwenty) {
  struct Case {
    int32_t count;
    int periodsUsed;
  };
  for (const Case& c : {Case{INT_MIN, 1}, Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{7, 7}, Case{19, 19},
                        Case{20, 20}, Case{21, 20}, Case{INT_MAX, 20}}) {
    RangeStochastic s = nestedPeriods();
    const double n = c.periodsUsed;
    EXPECT_EQ(s.update(1.0, c.count, true), (1.0 - -n) / (n - -n)) << c.count;
    EXPECT_EQ(s.rangeLow, -n) << c.count;
    EXPECT_EQ(s.rangeHigh, n) << c.count;
  }
}

TEST(RangeStochastic, RangeStaysFixedWhileThePeriodRuns) {
  RangeStochastic s = nestedPeriods();
  EXPECT_EQ(s.update(1.0, 2, true), 0.75);  // range -2..2
  EXPECT_EQ(s.update(10.0, 2, false), 3.0);
  EXPECT_EQ(s.update(-6.0, 2, false), -1.0);
  EXPECT_EQ(s.rangeLow, -2.0);
  EXPECT_EQ(s.rangeHigh, 2.0);
  // The period that ran (1, 10, -6) forms the next range on its own.
  EXPECT_EQ(s.update(2.0, 1, true), 0.5);
  EXPECT_EQ(s.rangeLow, -6.0);
  EXPECT_EQ(s.rangeHigh, 10.0);
}

TEST(RangeStochastic, PositionAtAndBeyondTheEnds) {
  struct Case {
    double x, expected;
  };
  for (const Case& c : {Case{4.0, 0.0}, Case{8.0, 1.0}, Case{6.0, 0.5}, Case{2.0, -0.5}, Case{12.0, 2.0}}) {
    RangeStochastic s;
    runPeriod(s, {4.0, 8.0, 6.0});
    s.update(6.0, 1, true);  // range 4..8 for the new period
    EXPECT_EQ(s.update(c.x, 1, false), c.expected) << c.x;
  }
}

TEST(RangeStochastic, PeriodOfOneValueGivesZeroForTheWholeNextPeriod) {
  RangeStochastic s;
  runPeriod(s, {5.0, 5.0, 5.0});
  for (double x : {5.0, 7.0, -1.0}) EXPECT_EQ(s.update(x, 1, x == 5.0), 0.0) << x;
}

TEST(RangeStochastic, EveryNewPeriodFlagShiftsTheSlots) {
  RangeStochastic s;
  for (int i = 0; i < 3; ++i) s.update(5.0, 1, true);
  // Slots now 5 (running), 5, 5, then the zero of the reset.
  RangeStochastic three = s, four = s;
  EXPECT_EQ(three.update(5.0, 3, true), 0.0);  // 5..5
  EXPECT_EQ(four.update(5.0, 4, true), 1.0);   // 0..5
  EXPECT_EQ(s.periodLow[3], 0.0);
  EXPECT_EQ(s.periodLow[2], 5.0);
}

TEST(RangeStochastic, OldestSlotIsDroppedAfterTwentyPeriods) {
  RangeStochastic s;
  runPeriod(s, {-100.0, 100.0});
  for (int i = 0; i < 19; ++i) runPeriod(s, {0.0, 1.0});
  // The wide period is now slot 19, still inside a 20-period range.
  EXPECT_EQ(s.update(0.0, 20, true), 0.5);
  EXPECT_EQ(s.rangeLow, -100.0);
  runPeriod(s, {0.0, 1.0});
  s.update(0.5, 20, true);
  EXPECT_EQ(s.rangeLow, 0.0);
  EXPECT_EQ(s.rangeHigh, 1.0);
}

TEST(RangeStochastic, NaNNeverWidensARunningPeriod) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RangeStochastic s;
  runPeriod(s, {2.0, nan, 4.0, nan});
  EXPECT_EQ(s.periodLow[0], 2.0);
  EXPECT_EQ(s.periodHigh[0], 4.0);
  EXPECT_EQ(s.update(3.0, 1, true), 0.5);
  EXPECT_TRUE(std::isnan(s.update(nan, 1, false)));
  EXPECT_EQ(s.periodLow[0], 3.0);
  EXPECT_EQ(s.periodHigh[0], 3.0);
}

TEST(RangeStochastic, NaNThatOpensAPeriodFlowsIntoTheNextRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  RangeStochastic s;
  runPeriod(s, {1.0, 3.0});
  runPeriod(s, {nan, 2.0});  // the NaN stays the period's low and high
  EXPECT_TRUE(std::isnan(s.update(2.0, 1, true)));
  EXPECT_TRUE(std::isnan(s.rangeLow));
  // As an older slot it takes part in no comparison.
  RangeStochastic older;
  runPeriod(older, {nan});
  runPeriod(older, {1.0, 3.0});
  EXPECT_EQ(older.update(2.0, 2, true), 0.5);
}

}  // namespace
}  // namespace qvr
