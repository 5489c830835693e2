#include "indicators/vdvr_sum.h"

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

class VDVRSumTest : public ::testing::Test {
 protected:
  void feed(int32_t bar, int32_t date, double high, double low, double close, double volume1, double volume2) {
    EXPECT_EQ(ind.setBar({bar, date, 930, close, high, low, close, volume1, volume2}, true), 0);
  }

  // The stochastic's input of a calculation that opened a new day.
  double openingInput() const { return ind.stochastic.periodLow[0]; }

  // Declared before ind, because members are initialised in declaration order and the reference
  // binds to the object owned here.
  const std::unique_ptr<VDVRSum> instance = testing::created<VDVRSum>();
  VDVRSum& ind = *instance;
};

TEST_F(VDVRSumTest, OneOutputForEveryIndex) {
  for (int index : {0, 1, -1, 7}) EXPECT_EQ(ind.value(index), 0.0);
  setParameters(ind, {1, 2, 2, 1, 1});
  feed(1, kDay + 1, 12, 10, 11.5, 1, -3);
  feed(2, kDay + 2, 12, 10, 10.5, 1, -3);
  ASSERT_EQ(ind.value(0), 4.0);
  for (int index : {1, -1, 7, 1000}) EXPECT_EQ(ind.value(index), ind.value(0)) << index;
}

TEST_F(VDVRSumTest, WeightedBalanceAveraged) {
  using namespace scenarios;
  setParameters(ind, {1, 2, 2, 1, 1});
  int32_t bar = 0;
  for (const VdvrsStep& s : kVdvrsBalance) {
    ++bar;
    feed(bar, kDay + bar, kVdvrsHigh, kVdvrsLow, s.close, kVdvrsVolume1, kVdvrsVolume2);
    EXPECT_EQ(openingInput(), s.input) << bar;
    // The up volume is 1 - (-3) = 4. A reading's sign does not reach the flow: -0.5 gives 2.
    EXPECT_EQ(ind.flowSeries.at(0), std::fabs(4.0 * s.reading)) << bar;
    EXPECT_EQ(ind.value(0), s.result) << bar;
  }
}

TEST_F(VDVRSumTest, DownVolumeCountsAgainstTheBalance) {
  setParameters(ind, {1, 1, 2, 1, 1});
  feed(1, kDay + 1, 12, 10, 11.5, 1, -3);
  feed(2, kDay + 2, 12, 10, 10.5, -3, 1);  // reading 2, as above, with down volume 4
  EXPECT_EQ(ind.value(0), -8.0);
}

TEST_F(VDVRSumTest, VolumeScalesTheCentredLocation) {
  struct Case {
    const char* name;
    double high, low, close, volume1, volume2, expected;
  };
  // High 12, low 10 and close 11.5 give location 1.5 / 2 = 0.75, so 0.25 after centring. The two
  // volumes are added and a positive total enters as its logarithm; 0 and -3 have none and enter
  // unchanged. A flat market has range 0 and counts as location 0.
  const Case cases[] = {
      {"zero volume", 12, 10, 11.5, 0, 0, 0.0},
      {"volume below 1 turns the sign", 12, 10, 11.5, 0.25, 0.25, 0.25 * std::log(0.5)},
      {"volume above 1", 12, 10, 11.5, 2, 2, 0.25 * std::log(4.0)},
      {"negative volume used as it is", 12, 10, 11.5, -1, -2, 0.25 * -3.0},
      {"flat market", 11, 11, 11, 3, 5, -0.5 * std::log(8.0)},
  };
  for (const Case& c : cases) {
    const auto fresh = testing::created<VDVRSum>();
    setParameters(*fresh, {1, 1, 1, 1, 1});
    fresh->setBar({1, kDay, 930, c.close, c.high, c.low, c.close, c.volume1, c.volume2}, true);
    EXPECT_EQ(fresh->stochastic.periodLow[0], c.expected) << c.name;
  }
}

TEST_F(VDVRSumTest, NaNUntilAverageLengthIsSet) {
  // Every parameter but averageLength (index 1).
  ind.setParameter(0, 1);
  ind.setParameter(2, 2);
  ind.setParameter(3, 1);
  ind.setParameter(4, 1);
  feed(1, kDay + 1, 12, 10, 11.5, 1, -3);
  feed(2, kDay + 2, 12, 10, 10.5, 1, -3);
  EXPECT_TRUE(std::isnan(ind.value(0)));
  // Flows were stored while the average was NaN, so the length takes effect at once: (8 + 2) / 2 =
  // 5.
  ind.setParameter(1, 2);
  feed(3, kDay + 3, 12, 10, 12.0, 1, -3);
  EXPECT_EQ(ind.value(0), 5.0);
}

// Nothing but the average misbehaves while no parameter is set: empty windows
// give 0, the stochastic uses one period.
TEST_F(VDVRSumTest, UnsetParameters) {
  for (int32_t bar = 1; bar <= 4; ++bar) {
    feed(bar, kDay + bar, 12, 10, 11.5, 3, 5);
    EXPECT_TRUE(std::isnan(ind.value(0))) << bar;
    EXPECT_EQ(ind.rangeSeries.at(0), 0.0);
    EXPECT_EQ(ind.positionSeries.at(0), 11.5);
    EXPECT_EQ(openingInput(), -0.5 * std::log(8.0));  // location 0: the range sum is 0
    EXPECT_EQ(ind.splitter.upSeries.at(0), 0.0);
    EXPECT_EQ(ind.splitter.downSeries.at(0), 2.0);
  }
  // One period: the range is the single value of the previous day.
  EXPECT_EQ(ind.stochastic.rangeLow, ind.stochastic.rangeHigh);
  EXPECT_EQ(ind.flowSeries.at(0), 0.0);
}

TEST_F(VDVRSumTest, LowestLowReachesTheNeverWrittenBars) {
  // Five bars are searched but two exist. The others hold 0, so the lowest low is 0 and the range
  // 13 - 0.
  setParameters(ind, {1, 1, 1, 5, 1});
  feed(1, kDay, 12, 10, 11, 1, 1);
  feed(2, kDay, 13, 11, 12.5, 1, 1);
  EXPECT_EQ(ind.rangeSeries.at(0), 13.0);
  EXPECT_EQ(ind.positionSeries.at(0), 12.5);
}

// Ratio sums reach past 100 values: the first 50 calculations have range 4 and
// position 1, the next 100 range 2 and position 2.
TEST_F(VDVRSumTest, RatioSumsCoverTheWholeAcceptedLength) {
  setParameters(ind, {1, 1, 1, 1, 150});
  int32_t bar = 0;
  for (int i = 0; i < 149; ++i) {
    ++bar;
    if (i < 50)
      feed(bar, kDay, 14, 10, 11, 2, 2);
    else
      feed(bar, kDay, 12, 10, 12, 2, 2);
  }
  ++bar;
  feed(bar, kDay + 1, 12, 10, 12, 2, 2);  // a new day shows the stochastic's input
  // 250 / 400 = 0.625. Averaging the single ratios instead would give 0.75, so this tells the two
  // methods apart.
  const double location = (50.0 * 1 + 100.0 * 2) / (50.0 * 4 + 100.0 * 2);
  EXPECT_EQ(openingInput(), (location - 0.5) * std::log(4.0));
  ind.setParameter(4, 299);
  for (int i = 0; i < 300; ++i) feed(++bar, kDay + 1, 12, 10, 12, 2, 2);
  EXPECT_EQ(ind.rangeSeries.sum(ind.ratioSumLength), 598.0);
}

TEST_F(VDVRSumTest, EveryCalculationAppendsButTheSplitterRewritesTheSameBar) {
  setParameters(ind, {3, 1, 1, 1, 1});
  feed(1, kDay, 12, 10, 11, 5, 1);  // range 2, up 4
  feed(2, kDay, 15, 10, 11, 7, 1);  // range 5, up 6
  feed(2, kDay, 16, 10, 11, 9, 1);  // update: range 6, up 8
  feed(1, kDay, 99, 0, 50, 99, 0);  // older bar: nothing stored, range 6 again
  // Index 0 is the newest value. The update of bar 2 stands beside that bar's first range instead
  // of replacing it.
  EXPECT_EQ(ind.rangeSeries.at(0), 6.0);
  EXPECT_EQ(ind.rangeSeries.at(1), 6.0);
  EXPECT_EQ(ind.rangeSeries.at(2), 5.0);
  EXPECT_EQ(ind.rangeSeries.at(3), 2.0);
  EXPECT_EQ(ind.splitter.upSeries.at(0), 8.0);
  EXPECT_EQ(ind.splitter.upSeries.at(1), 4.0);
  // 8 + 4 plus a slot not yet written, which counts as 0; the replaced 6 is gone.
  EXPECT_EQ(ind.splitter.upSeries.sum(3), 12.0);
}

TEST_F(VDVRSumTest, NewDayStartsAPeriodOnEveryCalculationThatSeesIt) {
  setParameters(ind, {1, 1, 20, 1, 1});
  feed(1, kDay, 12, 10, 11.5, 1, 1);
  feed(2, kDay + 1, 12, 10, 11.5, 1, 1);
  const double input = openingInput();
  feed(2, kDay + 1, 12, 10, 11.5, 1, 1);  // the first bar of the day again: another period
  // Bar 1 still has the older date, so the repeat counts as a day change and shifts the periods
  // again.
  EXPECT_EQ(ind.stochastic.periodLow[1], input);
  EXPECT_EQ(ind.stochastic.periodLow[2], input);
}

TEST_F(VDVRSumTest, DayChangeHiddenBySkippedBarsStartsNoPeriod) {
  setParameters(ind, {1, 1, 20, 1, 1});
  feed(1, kDay, 12, 10, 11.5, 1, 1);
  feed(2, kDay, 12, 10, 10.5, 1, 1);
  const RangeStochastic before = ind.stochastic;
  feed(5, kDay + 1, 12, 10, 11.0, 1, 1);  // bars 3 and 4 are copies with the new date
  // Bar 5 is compared with bar 4, which has the same date, so the finished periods stay where they
  // were.
  EXPECT_EQ(ind.stochastic.periodLow[1], before.periodLow[1]);
  EXPECT_EQ(ind.stochastic.periodHigh[1], before.periodHigh[1]);
  EXPECT_EQ(ind.stochastic.rangeLow, before.rangeLow);
  EXPECT_EQ(ind.stochastic.rangeHigh, before.rangeHigh);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(VDVRSum, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<VDVRSum>([](const VDVRSum& x, int) { return x.result; },
                                     {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}});
}

}  // namespace
}  // namespace qvr
