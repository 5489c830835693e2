#include "indicators/vix_diff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "output_view.h"
#include "set_parameters.h"
#include "support/bars.h"
#include "volume_oscillator_scenarios.h"

namespace qvr {
namespace {

using testing::setParameters;

constexpr int32_t kDay = 20240102;

class VixDiffTest : public ::testing::Test {
 protected:
  // A bar whose open and close are `mid`, one either side for high and low.
  static BarInput midBar(int32_t bar, int32_t date, double mid, double volume) {
    return {bar, date, 930, mid, mid + 1, mid - 1, mid, volume / 2, volume / 2};
  }

  void feed(const BarInput& b) { EXPECT_EQ(ind.setBar(b, true), 0); }

  const std::unique_ptr<VixDiff> instance = testing::created<VixDiff>();
  VixDiff& ind = *instance;
};

TEST_F(VixDiffTest, OscillatorAndSignalOfTheMidpointReading) {
  setParameters(ind, {1, 1, 2, 2, 2});
  int32_t bar = 0;
  for (const scenarios::MidStep& s : scenarios::kVixDiffMidpoint) {
    ++bar;
    feed(midBar(bar, kDay + bar, s.mid, 0));
    EXPECT_EQ(ind.flowStochasticSeries.at(0), 0.0) << bar;
    EXPECT_EQ(ind.value(0), s.oscillator) << bar;
    EXPECT_EQ(ind.value(1), s.signal) << bar;
  }
}

TEST_F(VixDiffTest, SmoothingAveragesBothReadings) {
  setParameters(ind, {1, 2, 1, 2, 1});
  int32_t bar = 0;
  for (double mid : {10, 20, 15}) {
    ++bar;
    feed(midBar(bar, kDay + bar, mid, 0));
  }
  // G: 0, 2, 0.5; smoothed over two: 1.25; with one difference the oscillator is 0.
  EXPECT_EQ(ind.differenceSeries.at(0), -1.25);
  EXPECT_EQ(ind.value(0), 0.0);
}

// The first reading is the flow component's, fed with momentumLength and
// stochasticPeriods; checked against a component fed the same bars.
TEST_F(VixDiffTest, FlowReadingComesFromTheMomentum) {
  setParameters(ind, {3, 1, 1, 2, 1});
  testing::BarOwner owner;
  OverlapMomentum reference;
  const double mids[] = {10, 12, 11, 15, 14, 13, 18, 17, 20, 16};
  int32_t bar = 0;
  int nonZero = 0;
  for (double mid : mids) {
    ++bar;
    const BarInput b = midBar(bar, kDay + (bar - 1) / 3, mid, 100 + bar);
    feed(b);
    owner.feed(b);
    EXPECT_EQ(ind.flowStochasticSeries.at(0), reference.update(owner, 3, 2)) << bar;
    if (ind.flowStochasticSeries.at(0) != 0.0) ++nonZero;
  }
  EXPECT_GT(nonZero, 3);
}

TEST_F(VixDiffTest, OnlyNewBarsCalculate) {
  setParameters(ind, {1, 1, 2, 2, 2});
  feed(midBar(1, kDay + 1, 10, 5));
  feed(midBar(2, kDay + 2, 20, 5));
  const double oscillator = ind.value(0), signal = ind.value(1);
  ASSERT_NE(oscillator, ind.oscillatorSeries.at(1));
  const int32_t barsToday = ind.flow.barsToday;
  const double midRangeHigh = ind.midStochastic.rangeHigh;
  feed(midBar(2, kDay + 3, 50, 9));  // an update of bar 2, even with a new date
  feed(midBar(1, kDay + 1, 90, 9));  // a call about an older bar
  EXPECT_EQ(ind.value(0), oscillator);
  EXPECT_EQ(ind.value(1), signal);
  EXPECT_EQ(ind.flow.barsToday, barsToday);
  EXPECT_EQ(ind.midStochastic.rangeHigh, midRangeHigh);
  EXPECT_EQ(ind.oscillatorSeries.at(1), 0.0);  // still two pushes only
  EXPECT_EQ(ind.oscillatorSeries.at(0), oscillator);
}

TEST_F(VixDiffTest, OutputsBeforeAndOutsideTheTable) {
  EXPECT_EQ(ind.value(0), 0.0);
  EXPECT_EQ(ind.value(1), 0.0);
  setParameters(ind, {1, 1, 2, 2, 2});
  feed(midBar(1, kDay + 1, 10, 0));
  feed(midBar(2, kDay + 2, 20, 0));
  ASSERT_NE(ind.value(0), 0.0);
  for (int index : {2, -1, 300}) EXPECT_EQ(ind.value(index), 0.0) << index;
}

TEST_F(VixDiffTest, NaNUntilSmoothingLengthIsSet) {
  for (int index : {0, 2, 3, 4}) ind.setParameter(index, 2);
  feed(midBar(1, kDay + 1, 10, 5));
  EXPECT_TRUE(std::isnan(ind.value(0)));
  EXPECT_TRUE(std::isnan(ind.value(1)));
}

// While no parameter is set only the averages give NaN: the momentum compares
// the close with itself and the stochastics use one period.
TEST_F(VixDiffTest, UnsetParameters) {
  for (int32_t bar = 1; bar <= 4; ++bar) {
    feed(midBar(bar, kDay, 10 + bar, 50));
    EXPECT_TRUE(std::isnan(ind.value(0))) << bar;
    EXPECT_TRUE(std::isnan(ind.value(1))) << bar;
    EXPECT_EQ(ind.flow.lastValue, 0.0) << bar;
    EXPECT_EQ(ind.flow.barsToday, bar);
  }
  feed(midBar(5, kDay + 1, 20, 50));
  // One period: the midpoint's range is day 1 alone (11..14).
  EXPECT_EQ(ind.midStochastic.rangeLow, 11.0);
  EXPECT_EQ(ind.midStochastic.rangeHigh, 14.0);
  EXPECT_EQ(ind.midStochasticSeries.at(0), 3.0);
}

TEST_F(VixDiffTest, DayChangeHiddenBySkippedBarsIsNotSeen) {
  setParameters(ind, {5, 1, 1, 2, 1});
  for (int32_t bar = 1; bar <= 3; ++bar) feed(midBar(bar, kDay, 10 + bar, 5));
  const RangeStochastic mid = ind.midStochastic;
  feed(midBar(6, kDay + 1, 20, 5));
  EXPECT_EQ(ind.flow.barsToday, 4);
  EXPECT_EQ(ind.midStochastic.rangeLow, mid.rangeLow);
  EXPECT_EQ(ind.midStochastic.rangeHigh, mid.rangeHigh);
  EXPECT_EQ(ind.midStochastic.periodHigh[1], mid.periodHigh[1]);
  EXPECT_EQ(ind.midStochastic.periodHigh[0], 20.0);
}

TEST_F(VixDiffTest, MomentumHeldOnIntradayButNotOnDailyBars) {
  struct Case {
    const char* name;
    int32_t barsPerDay;
    int heldAfterTheFirstBar;  // of bars 2..6
  };
  for (const Case& c : {Case{"intraday", 6, 3}, Case{"daily", 1, 0}}) {
    const auto vix = testing::created<VixDiff>();
    setParameters(*vix, {5, 2, 2, 2, 2});
    int held = 0;
    double last = 0;
    for (int32_t bar = 1; bar <= 6; ++bar) {
      vix->setBar(midBar(bar, kDay + (bar - 1) / c.barsPerDay, 10.0 * bar * bar, 7), true);
      if (bar > 1 && vix->flow.lastValue == last) ++held;
      last = vix->flow.lastValue;
    }
    EXPECT_EQ(held, c.heldAfterTheFirstBar) << c.name;
  }
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(VixDiff, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<VixDiff>(
      [](const VixDiff& x, int i) { return i == 0   ? x.oscillator
                                           : i == 1 ? x.signalValue
                                                    : 0.0; },
      {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}});
}

}  // namespace
}  // namespace qvr
