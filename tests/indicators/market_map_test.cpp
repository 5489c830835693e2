/*
 * Checks MarketMap, which spreads the volume of a window of past bars over price buckets and marks
 * some of them. Parameter 0 sets the bucket count N, and parameters 1 and 2 the two ends of the
 * window as offsets back from the newest bar. Outputs 0 and 1 are the low and high price, the
 * buckets start at 100 and the marks at 500. A profile is computed only when a new bar is
 * calculated, so a changed parameter shows up at the next such bar. Elements beyond the current N
 * can keep values from an earlier, larger profile.
 */
#include "indicators/market_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "components/price_profile.h"
#include "output_view.h"
#include "profile_feed.h"

namespace qvr {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using testing_profile::Fed;
using testing_profile::variedBar;
using Bar = testing_profile::ProfileBar;
using FedMap = Fed<MarketMap>;

// Gives each test a fresh instance through the feeding base class, with map as a shorter name for
// its indicator.
class MarketMapTest : public ::testing::Test, public FedMap {
 protected:
  MarketMap& map = ind;
};

// Two instances fed the same bars, each with its own window.
struct TwoMaps {
  FedMap a, b;
  void feed(const Bar& bar) {
    a.feed(bar);
    b.feed(bar);
  }
};

TEST_F(MarketMapTest, DefaultsProfileTheNewestBarAlone) {
  // A bar is given as low, high and volume. Buckets 1 to 99 tie at 1.0, and the mark 2 goes to the
  // lowest of them; marks of 1 stand at both ends.
  feed({10.0, 20.0, 40.0});
  EXPECT_EQ(map.value(0), 10.0);
  EXPECT_EQ(map.value(1), 20.0);
  EXPECT_EQ(bucket(0), 0.0);
  for (int j = 1; j < 100; ++j) EXPECT_EQ(bucket(j), 1.0) << j;
  EXPECT_EQ(bucket(100), 0.0);
  for (int j = 0; j < 100; ++j) EXPECT_EQ(mark(j), j == 0 || j == 99 ? 1.0 : j == 1 ? 2.0 : 0.0) << j;
}

TEST_F(MarketMapTest, OnlyTheNewestBarEntersUntilTheOffsetsAreSet) {
  feed({50.0, 60.0, 10.0});
  feed({10.0, 20.0, 40.0});
  EXPECT_EQ(map.value(0), 10.0);
  EXPECT_EQ(map.value(1), 20.0);
}

TEST(MarketMap, OffsetOrderDoesNotMatter) {
  // The shifted pair is the control: its windows differ by one offset (5 against 6), and its
  // outputs must differ, or the equality of the swapped pair would prove nothing.
  TwoMaps swapped, shifted;
  for (FedMap* t : {&swapped.a, &shifted.a}) {
    t->ind.setParameter(1, 20);
    t->ind.setParameter(2, 5);
  }
  swapped.b.ind.setParameter(1, 5);
  swapped.b.ind.setParameter(2, 20);
  shifted.b.ind.setParameter(1, 20);
  shifted.b.ind.setParameter(2, 6);
  for (int n = 1; n <= 60; ++n) {
    swapped.feed(variedBar(n));
    shifted.feed(variedBar(n));
    ASSERT_EQ(swapped.a.outputs(), swapped.b.outputs()) << n;
  }
  EXPECT_NE(shifted.a.outputs(), shifted.b.outputs());  // the outputs do see the window
}

TEST(MarketMap, LastOffset299IsTreatedAs298) {
  TwoMaps maps;
  maps.a.ind.setParameter(2, 299);
  maps.b.ind.setParameter(2, 298);
  maps.feed({1.0, 900.0, 1e6});  // a high that no window may reach from offset 299
  for (int n = 2; n <= 400; ++n) {
    maps.feed(variedBar(n));
    ASSERT_EQ(maps.a.outputs(), maps.b.outputs()) << n;
    // After 300 bars the first one is at offset 299, just outside a window that ends at 298, so
    // its high of 900 must be gone.
    if (n == 300) {
      EXPECT_LT(maps.a.ind.value(1), 900.0);
    }
  }
}

TEST_F(MarketMapTest, WindowAtOffset299HoldsNoBar) {
  feedVaried(300);
  map.setParameter(1, 299);
  map.setParameter(2, 299);
  feedVaried(1);
  // The prices still come from the bar at offset 299 although no bar enters the buckets. With no
  // volume spread there is no mark 2, only the two end marks.
  const Bar oldest = variedBar(bar - 299);
  EXPECT_EQ(map.value(0), oldest.low);
  EXPECT_EQ(map.value(1), oldest.high);
  for (int j = 0; j <= 100; ++j) EXPECT_EQ(bucket(j), 0.0) << j;
  for (int j = 0; j < 100; ++j) EXPECT_EQ(mark(j), j == 0 || j == 99 ? 1.0 : 0.0) << j;
}

TEST_F(MarketMapTest, OneBucketWritesOnlyMarkZero) {
  feedVaried(10);
  map.setParameter(0, 10);
  map.setParameter(2, 9);
  feedVaried(1);
  // outputs() is indexed like value(), so 100 + j is bucket j and 500 + j is mark j.
  std::vector<double> before = outputs();
  ASSERT_EQ(mark(9), 1.0);
  // With N = 1 a calculation writes buckets 0 and 1 and mark 0 only.
  map.setParameter(0, 1);
  feedVaried(1);
  EXPECT_EQ(bucket(0), 0.0);
  EXPECT_EQ(bucket(1), 0.0);  // element N, cleared
  EXPECT_EQ(mark(0), 0.0);
  // The rest keeps the values of the ten-bucket profile.
  for (int j = 2; j < 10; ++j) EXPECT_EQ(bucket(j), before[100 + j]) << j;
  for (int j = 1; j < 10; ++j) EXPECT_EQ(mark(j), before[500 + j]) << j;
}

TEST_F(MarketMapTest, UpdatesOfTheNewestBarKeepTheOutputs) {
  feedVaried(12);
  const std::vector<double> before = outputs();
  // Neither the update nor the uncalculated bar may pick up these settings. The next calculated
  // bar does, which shows as the end mark at 30 - 1 = 29.
  map.setParameter(0, 30);
  map.setParameter(2, 10);
  update({1.0, 1000.0, 1e9});
  EXPECT_EQ(outputs(), before);
  // Bars stored without calculation leave them too.
  feed({5.0, 6.0, 1.0}, false);
  EXPECT_EQ(outputs(), before);
  // The next new bar uses the parameters set.
  feedVaried(1);
  EXPECT_EQ(mark(29), 1.0);
  EXPECT_NE(outputs(), before);
}

TEST_F(MarketMapTest, OutputIndexRanges) {
  map.setParameter(0, 199);
  // The range of 198 is divided by N - 1 = 198, which gives the width of 1.
  feed({0.0, 198.0, 5.0});  // width 1: buckets 1..198 full, 199 is element N
  EXPECT_EQ(map.value(250), bucket(150));
  EXPECT_EQ(map.value(250), 1.0);
  EXPECT_EQ(map.value(298), 1.0);
  EXPECT_EQ(map.value(698), 1.0);  // bucket N - 1 bounds the zone
  EXPECT_EQ(map.value(501), 2.0);
  // Indexes past the end of a block read its element 199: 350 and 499 read the same bucket as 299,
  // and everything from 699 up reads mark 199.
  for (int index : {299, 350, 499, 699, 5000, std::numeric_limits<int>::max()})
    EXPECT_EQ(map.value(index), 0.0) << index;  // element 199: never filled
  // Negative indexes and the gap from 2 to 99 belong to no output.
  for (int index : {-1, 2, 50, 99, std::numeric_limits<int>::min()}) EXPECT_EQ(map.value(index), 0.0) << index;
}

TEST(MarketMap, ParametersComeFromTheCatalogRows) {
  struct Case {
    int index;
    double value;
    int32_t bucketCount, firstOffset, lastOffset;  // after reset and this one call
  } cases[] = {
      {0, 0.0, 1, 0, 0},        {0, 500.0, 199, 0, 0}, {0, 12.9, 12, 0, 0},   {0, kNan, 1, 0, 0},
      {0, -kInf, 1, 0, 0},      {1, -5.0, 100, 0, 0},  {1, 1e300, 100, 0, 0}, {1, 299.9, 100, 299, 0},
      {2, 1000.0, 100, 0, 299}, {2, 7.5, 100, 0, 7},   {-1, 50.0, 100, 0, 0}, {3, 50.0, 100, 0, 0},
      {100, 50.0, 100, 0, 0},
  };
  for (const Case& c : cases) {
    const auto m = testing::created<MarketMap>();
    m->setParameter(c.index, c.value);
    EXPECT_EQ(m->bucketCount, c.bucketCount) << c.index << " " << c.value;
    EXPECT_EQ(m->firstOffset, c.firstOffset) << c.index << " " << c.value;
    EXPECT_EQ(m->lastOffset, c.lastOffset) << c.index << " " << c.value;
  }
}

// Hostile bars over the widest window: defined results, marks only 0, 1 or 2,
// and the two end marks in place.
TEST_F(MarketMapTest, HostileBarsOverTheWidestWindow) {
  const Bar hostile[] = {{kNan, 5.0, 1.0},        {1.0, kNan, 1.0},          {kNan, kNan, kNan}, {-kInf, kInf, 1.0},
                         {1e300, -1e300, 1.0},    {-1e300, 1e300, 2.0},      {5.0, 1.0, kInf},   {2.0, 3.0, -kInf},
                         {1.7e308, 1.7e308, 1.0}, {-1.7e308, -1.7e308, 1.0}, {4.0, 6.0, kNan}};
  map.setParameter(0, 199);
  map.setParameter(1, 0);
  map.setParameter(2, 298);
  // 40 rounds of 11 hostile bars, each followed by an ordinary one, make 880 bars, so the widest
  // window fills up and old hostile bars also drop out of it.
  for (int round = 0; round < 40; ++round) {
    for (const Bar& b : hostile) {
      feed(b);
      feedVaried(1);
      for (int j = 0; j < 199; ++j) {
        const double m = mark(j);
        // Comparing with the three values also rejects NaN, which equals none of them.
        ASSERT_TRUE(m == 0.0 || m == 1.0 || m == 2.0) << round << " " << j;
      }
      ASSERT_EQ(mark(0), 1.0);
      ASSERT_EQ(mark(198), 1.0);
      ASSERT_EQ(bucket(199), 0.0);
    }
  }
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(MarketMap, EveryReadIsThePlainReadingOfTheMembers) {
  // Setting parameter 2 to 40 makes the profile cover many bars instead of the newest alone.
  testing::expectReadsMatch<MarketMap>([](const MarketMap& x, int i) { return testing::profile(x.profile, i); },
                                       {{2, 40}});
}

}  // namespace
}  // namespace qvr
