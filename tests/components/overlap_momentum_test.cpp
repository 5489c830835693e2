#include "components/overlap_momentum.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <vector>

#include "support/bars.h"

namespace qvr {
namespace {

using testing::BarOwner;

constexpr int32_t kDay1 = 20240102;
constexpr int32_t kDay2 = 20240103;

// Bars with the same range 10..12 (overlap ratio 1), total volume 10 and the
// close bar * bar, so that a computed momentum over k bars is (C0 - Ck) * 10.
BarInput squareBar(int32_t bar, int32_t date) {
  const double close = static_cast<double>(bar) * bar;
  return {bar, date, 1000, close, 12, 10, close, 6, 4};
}

struct HoldCase {
  const char* name;
  int32_t momentumLength;
  std::vector<int32_t> dates;    // date of bars 1, 2, ...
  std::vector<double> expected;  // momentum value after each bar
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.name; }

class OverlapMomentumHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(OverlapMomentumHold, HoldsTheFirstBarsOfAnIntradayDay) {
  const HoldCase& c = GetParam();
  BarOwner owner;
  OverlapMomentum momentum;
  for (size_t i = 0; i < c.dates.size(); ++i) {
    const int32_t bar = static_cast<int32_t>(i) + 1;
    owner.feed(squareBar(bar, c.dates[i]));
    momentum.update(owner, c.momentumLength, 1);
    EXPECT_EQ(momentum.lastValue, c.expected[i]) << "bar " << bar;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapMomentumHold,
    ::testing::Values(
        // Six bars a day: the first four of each day hold; the fifth compares with
        // the last bar of the day before.
        HoldCase{"IntradayLengthFive",
                 5,
                 {kDay1, kDay1, kDay1, kDay1, kDay1, kDay1, kDay2, kDay2, kDay2, kDay2, kDay2, kDay2},
                 {0, 0, 0, 0, 250, 350, 350, 350, 350, 350, 850, 950}},
        // A new date on every bar: computed from the second bar on (the first bar
        // of a fresh instance sees two equal never-written dates behind it).
        HoldCase{"DailyLengthFive",
                 5,
                 {kDay1, kDay1 + 1, kDay1 + 2, kDay1 + 3, kDay1 + 4, kDay1 + 5, kDay1 + 6},
                 {0, 40, 90, 160, 250, 350, 450}},
        // Every bar computed; the first overlaps the never-written bar 0..0 by -10.
        HoldCase{"IntradayLengthOne", 1, {kDay1, kDay1, kDay1, kDay2, kDay2}, {-50, 30, 50, 70, 90}},
        // Length 0 (a parameter not yet set) compares the close with itself.
        HoldCase{"LengthZero", 0, {kDay1, kDay1, kDay2, kDay2}, {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(OverlapMomentum, ReadsTheStochasticOfTheValuesByDay) {
  BarOwner owner;
  OverlapMomentum momentum;
  std::vector<double> readings;
  for (int32_t bar = 1; bar <= 12; ++bar) {
    owner.feed(squareBar(bar, bar <= 6 ? kDay1 : kDay2));
    readings.push_back(momentum.update(owner, 5, 1));
  }
  // Day 1 held 0 four times, then 250 and 350: day 2 is measured against 0..350.
  EXPECT_EQ(readings[6], 1.0);
  EXPECT_EQ(readings[9], 1.0);
  EXPECT_EQ(readings[10], 850.0 / 350.0);
  EXPECT_EQ(readings[11], 950.0 / 350.0);
}

TEST(OverlapMomentum, DayChangeHiddenBySkippedBarsIsNotSeen) {
  BarOwner owner;
  OverlapMomentum momentum;
  // Day 1 computes 10, 30, 50 (length 1); its first bar opened the period.
  for (int32_t bar = 1; bar <= 3; ++bar) {
    owner.feed(squareBar(bar, kDay1));
    momentum.update(owner, 1, 1);
  }
  // Bar 6 starts a new date but is stored three times: element 1 already has the new date.
  owner.feed(squareBar(6, kDay2));
  momentum.update(owner, 5, 1);
  EXPECT_EQ(momentum.barsToday, 4);
  EXPECT_EQ(momentum.lastValue, 50.0);
  EXPECT_EQ(momentum.stochastic.periodHigh[0], 50.0);
  EXPECT_EQ(momentum.stochastic.periodHigh[1], 0.0);
  EXPECT_EQ(momentum.stochastic.rangeHigh, 0.0);
  // The count ran on, so bar 7 is the fifth of the day: 49 - element 5 (bar 2) = 45.
  owner.feed(squareBar(7, kDay2));
  momentum.update(owner, 5, 1);
  EXPECT_EQ(momentum.lastValue, 450.0);
}

TEST(OverlapMomentum, OverlapRatio) {
  struct Case {
    const char* name;
    double high0, low0, high1, low1, volume, expected;
  };
  // Close change 3 over one bar; momentum = 3 * ratio * volume.
  for (const Case& c : {Case{"overlapping", 12, 10, 11, 9, 10, 15}, Case{"inside", 11, 10, 12, 9, 10, 30},
                        Case{"engulfing", 14, 10, 12, 11, 10, 7.5}, Case{"gap up", 14, 13, 12, 10, 10, -30},
                        Case{"gap down", 9, 8, 12, 10, 10, -30}, Case{"flat bar", 11, 11, 12, 10, 10, 0},
                        Case{"no volume", 12, 10, 11, 9, 0, 0}}) {
    BarOwner owner;
    OverlapMomentum momentum;
    owner.feed({1, kDay1, 0, 10, c.high1, c.low1, 10, 5, 5});
    owner.feed({2, kDay1 + 1, 0, 13, c.high0, c.low0, 13, c.volume / 2, c.volume / 2});
    momentum.update(owner, 1, 1);
    EXPECT_EQ(momentum.lastValue, c.expected) << c.name;
  }
}

TEST(OverlapMomentum, DayCountStopsAtTheLargestInt) {
  BarOwner owner;
  OverlapMomentum momentum;
  owner.feed(squareBar(1, kDay1));
  owner.feed(squareBar(2, kDay1));
  momentum.barsToday = INT32_MAX - 1;
  for (int32_t bar = 3; bar <= 5; ++bar) {
    owner.feed(squareBar(bar, kDay1));
    momentum.update(owner, 299, 1);
    EXPECT_EQ(momentum.barsToday, INT32_MAX);
  }
  EXPECT_EQ(momentum.lastValue, 250.0);  // computed: 25 - element 299 (never written)
}

}  // namespace
}  // namespace qvr
