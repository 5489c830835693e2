#include "indicators/vol_delta.h"

#include <gtest/gtest.h>

#include <memory>

#include "output_view.h"
#include "set_parameters.h"
#include "support/bars.h"
#include "volume_oscillator_scenarios.h"

namespace qvr {
namespace {

class VolDeltaTest : public ::testing::Test {
 protected:
  void feed(int32_t bar, double volume1, double volume2) {
    EXPECT_EQ(ind.setBar({bar, 20240102, 930, 10, 11, 9, 10, volume1, volume2}, true), 0);
  }

  // Declared before ind because members are initialised in declaration order and ind binds to the
  // object owned here.
  const std::unique_ptr<VolDelta> instance = testing::created<VolDelta>();
  VolDelta& ind = *instance;
};

TEST_F(VolDeltaTest, OutputsBeforeAndOutsideTheTable) {
  EXPECT_EQ(ind.value(0), 0.0);
  EXPECT_EQ(ind.value(1), 0.0);
  feed(1, 9, 2);
  EXPECT_EQ(ind.value(0), 7.0);
  for (int index : {2, -1, 100}) EXPECT_EQ(ind.value(index), 0.0) << index;
}

TEST_F(VolDeltaTest, DefaultsSumTheNewestFiveBars) {
  int32_t bar = 0;
  for (const scenarios::VolumeStep& s : scenarios::kVolDeltaDefaults) {
    feed(++bar, s.volume1, s.volume2);
    EXPECT_EQ(ind.value(0), s.up) << bar;
    EXPECT_EQ(ind.value(1), s.down) << bar;
  }
}

TEST_F(VolDeltaTest, RepeatedCallsForTheSameBarStepTheEma) {
  // Length 3 gives the EMA a weight of 2 / (3 + 1) = 0.5, so a steady sum of 8 takes it from 0 to
  // 4, 6 and 7.
  testing::setParameters(ind, {1, 3});
  feed(1, 0, 5);
  feed(2, 8, 0);
  EXPECT_EQ(ind.value(0), 4.0);
  feed(2, 8, 0);  // an unchanged update of bar 2
  EXPECT_EQ(ind.value(0), 6.0);
  feed(1, 100, 0);  // about an older bar: nothing stored, one more step
  EXPECT_EQ(ind.value(0), 7.0);
  EXPECT_EQ(ind.splitter.upSeries.at(0), 8.0);
  EXPECT_EQ(ind.splitter.downSeries.at(1), 5.0);
  // The down EMA went to 2.5 on bar 1, then halved at each of the three calls.
  EXPECT_EQ(ind.value(1), 0.3125);
}

TEST_F(VolDeltaTest, StoringWithoutCalculationLeavesTheEmaAlone) {
  ind.setParameter(1, 3);
  feed(1, 8, 0);
  ind.setBar({2, 20240102, 931, 10, 11, 9, 10, 8, 0}, false);
  EXPECT_EQ(ind.value(0), 4.0);
}

TEST_F(VolDeltaTest, ParameterChangesDoNotRestartTheEma) {
  testing::setParameters(ind, {1, 3});
  feed(1, 8, 0);
  feed(2, 8, 0);
  EXPECT_EQ(ind.value(0), 6.0);
  ind.setParameter(0, 2);  // the sum becomes 16; the EMA continues from 6
  // Halfway from 6 to 16 is 11; an EMA restarted from 0 would give 8.
  feed(3, 8, 0);
  EXPECT_EQ(ind.value(0), 11.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(VolDelta, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<VolDelta>(
      [](const VolDelta& x, int i) { return i == 0   ? x.upVolume
                                            : i == 1 ? x.downVolume
                                                     : 0.0; }, {});
}

}  // namespace
}  // namespace qvr
