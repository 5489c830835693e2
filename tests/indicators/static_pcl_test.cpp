// STATICPCL's day range: what enters it and what each change of date publishes.
// The worked example and the bar-feed rules through the C calls are in the host tests.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "indicators/static_pcl.h"
#include "output_view.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

using testing::sameBits;

int feedOnDate(StaticPCL& s, int n, int date, const testing::Bar& b) {
  return s.setBar({n, date, 930, b.open, b.high, b.low, b.close, 100, 50}, true);
}

// A day of one bar each: every change of date publishes the levels of the bar
// before it, with the new bar's open, as the ten-level table computes them.
TEST(StaticPCL, DailyBarsPublishTheLevelsOfTheBarBefore) {
  const std::vector<testing::Bar> walk = testing::randomWalk(21, 300);
  const auto s = testing::created<StaticPCL>();
  for (size_t i = 0; i < walk.size(); ++i) {
    feedOnDate(*s, static_cast<int>(i + 1), 20200101 + static_cast<int>(i), walk[i]);
    if (i == 0) continue;
    PivotLevels expected;
    expected.compute(walk[i - 1].high, walk[i - 1].low, walk[i - 1].close, walk[i].open);
    for (int k = 0; k < 10; ++k)
      ASSERT_TRUE(sameBits(s->value(k), expected.values[k])) << "bar " << i << " level " << k;
  }
}

// The comparisons are strict: a NaN high or low never enters the range, and an
// equal one leaves it as it is.
TEST(StaticPCL, ANaNHighOrLowNeverEntersTheDayRange) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  const auto s = testing::created<StaticPCL>();
  feedOnDate(*s, 1, 20200101, {10, 11, 9, 10});
  feedOnDate(*s, 2, 20200102, {10, 12, 8, 10});  // starts day 2 from this bar
  feedOnDate(*s, 3, 20200102, {10, kNaN, kNaN, 10});
  feedOnDate(*s, 4, 20200102, {10, 12, 8, 11});
  EXPECT_EQ(s->dayHigh, 12.0);
  EXPECT_EQ(s->dayLow, 8.0);
  feedOnDate(*s, 5, 20200103, {11, 11, 11, 11});
  EXPECT_EQ(s->value(3), (8.0 + 12.0 + 11.0) / 3);
  EXPECT_EQ(s->dayHigh, 11.0);
  EXPECT_EQ(s->dayLow, 11.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(StaticPCL, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<StaticPCL>([](const StaticPCL& x, int i) { return testing::pivots(x.levels, i, -1.0); },
                                       {});
}

}  // namespace
}  // namespace qvr
