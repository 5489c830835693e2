#include "components/squeeze_detector.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "support/bars.h"
#include "support/plain_window.h"

namespace qvr {
namespace {

using testing::Bar;

// The squeeze test recomputed from the whole history.
struct PlainSqueeze {
  int length;
  double band, channel;
  double previousClose = 0;
  std::vector<double> averages, trueRanges;

  bool update(const Bar& b) {
    averages.push_back((b.open + b.high + b.low + b.close) * 0.25);
    const double mean = testing::windowMean(averages, length);
    const double deviation = testing::windowDeviation(averages, length, mean);
    const double x = previousClose > b.high ? previousClose : b.high;
    const double n = previousClose < b.low ? previousClose : b.low;
    trueRanges.push_back(x - n);
    const double atr = testing::windowMean(trueRanges, length);
    previousClose = b.close;
    return atr * channel + mean >= deviation * band + mean && mean - deviation * band >= mean - atr * channel;
  }
};

void update(SqueezeDetector& s, const Bar& b) { s.update(b.open, b.high, b.low, b.close); }

// The component's own defaults. COMBO always configures it before its first
// update (band factor 2.0 from its row), so 1.5 is seen only by a detector
// used on its own, as here.
TEST(SqueezeDetector, ConstructionDefaults) {
  const SqueezeDetector s;
  EXPECT_FALSE(s.squeezeOn);
  EXPECT_EQ(s.length, 10);
  EXPECT_EQ(s.bandFactor, 1.5);
  EXPECT_EQ(s.channelFactor, 1.5);
  EXPECT_EQ(s.previousClose, 0.0);
  EXPECT_EQ(s.averagePriceSeries.capacity(), 100);
  EXPECT_EQ(s.trueRangeSeries.capacity(), 100);
}

struct Settings {
  int length;
  double band, channel;
};

class SqueezeMatchesRecomputation : public ::testing::TestWithParam<Settings> {};

TEST_P(SqueezeMatchesRecomputation, EveryUpdate) {
  const Settings p = GetParam();
  SqueezeDetector s;
  s.configure(p.length, p.band, p.channel);
  PlainSqueeze plain{p.length, p.band, p.channel, 0.0, {}, {}};
  testing::BarWalk walk(p.length);
  int on = 0;
  for (int i = 0; i < 260; ++i) {  // more than the capacity: the series wrap
    const Bar b = walk.next();
    update(s, b);
    ASSERT_EQ(s.squeezeOn, plain.update(b)) << "update " << i;
    on += s.squeezeOn;
  }
  EXPECT_GT(on, 0);
  EXPECT_LT(on, 260);
}

INSTANTIATE_TEST_SUITE_P(Settings, SqueezeMatchesRecomputation,
                         ::testing::Values(Settings{10, 1.5, 1.5}, Settings{10, 2.0, 1.5}, Settings{2, 2.0, 1.5},
                                           Settings{100, 1.0, 2.0}, Settings{20, 0.5, 3.0}, Settings{37, 1.0, 0.8}));

TEST(SqueezeDetector, FirstTrueRangeIsTakenAgainstZero) {
  SqueezeDetector s;
  update(s, {5, 8, 4, 6});
  EXPECT_EQ(s.trueRangeSeries.at(0), 8.0);
  update(s, {6, 7, 6.5, 6.5});
  EXPECT_EQ(s.trueRangeSeries.at(0), 1.0);  // 7 - min(6, 6.5)
  s.configure(10, 2.0, 1.5);
  update(s, {5, 9, 4, 6});
  EXPECT_EQ(s.trueRangeSeries.at(0), 9.0);
}

TEST(SqueezeDetector, IdenticalBarsSetTheFlagOnceTheWindowIsClean) {
  SqueezeDetector s;
  s.configure(10, 2.0, 1.5);
  update(s, testing::flatBar(100));
  EXPECT_FALSE(s.squeezeOn);  // zeros in the window widen the band
  for (int i = 2; i <= 10; ++i) update(s, testing::flatBar(100));
  // The inflated first true range is still in the channel; the band is flat.
  EXPECT_TRUE(s.squeezeOn);
  for (int i = 11; i <= 40; ++i) {
    update(s, testing::flatBar(100));
    double mean = 0, deviation = 0;
    s.averagePriceSeries.meanAndDeviation(10, mean, deviation);
    ASSERT_EQ(deviation, 0.0);
    ASSERT_EQ(s.trueRangeSeries.average(10), 0.0);
    ASSERT_TRUE(s.squeezeOn) << "both edges coincide at update " << i;
  }
}

TEST(SqueezeDetector, DeviationAgainstAverageTrueRange) {
  // Bars without wicks: the true range is the close-to-close move of 1. With band
  // factor 2 and channel factor 1.5 the flag needs a deviation of at most 0.75.
  struct Case {
    const char* name;
    double (*price)(int);
    bool on;
  };
  const Case cases[] = {
      {"alternating, deviation 0.5", [](int i) { return 10.0 + i % 2; }, true},
      {"trend, deviation 2.87", [](int i) { return 10.0 + i; }, false},
  };
  for (const Case& c : cases) {
    SqueezeDetector s;
    s.configure(10, 2.0, 1.5);
    for (int i = 0; i < 40; ++i) update(s, testing::flatBar(c.price(i)));
    EXPECT_EQ(s.squeezeOn, c.on) << c.name;
  }
}

TEST(SqueezeDetector, ConfigureKeepsTheSeries) {
  SqueezeDetector s;
  for (int i = 0; i < 30; ++i) update(s, testing::flatBar(100));
  s.configure(10, 2.0, 1.5);
  EXPECT_FALSE(s.squeezeOn);
  EXPECT_EQ(s.previousClose, 0.0);
  EXPECT_EQ(s.averagePriceSeries.at(0), 100.0);

  // The band still sees nine earlier prices of 100 and stays flat inside the
  // channel that the true range of 100 against the restarted close widens.
  update(s, testing::flatBar(100));
  EXPECT_EQ(s.trueRangeSeries.at(0), 100.0);
  EXPECT_TRUE(s.squeezeOn);

  SqueezeDetector fresh;
  fresh.configure(10, 2.0, 1.5);
  update(fresh, testing::flatBar(100));
  EXPECT_FALSE(fresh.squeezeOn);
}

TEST(SqueezeDetector, NanFactorClearsTheFlag) {
  SqueezeDetector s;
  s.configure(10, std::nan(""), 1.5);
  for (int i = 0; i < 30; ++i) {
    update(s, testing::flatBar(100));
    ASSERT_FALSE(s.squeezeOn);
  }
}

// Lengths outside 1..100 act as the nearest end of that range.
TEST(SqueezeDetector, OutOfRangeLengthsActAsTheNearestValidLength) {
  struct Case {
    int length;
    int acts;
  };
  for (const Case c : {Case{0, 1}, Case{-5, 1}, Case{INT_MIN, 1}, Case{101, 100}, Case{5000, 100}, Case{INT_MAX, 100},
                       Case{1, 1}, Case{100, 100}, Case{57, 57}}) {
    SqueezeDetector odd, valid;
    odd.configure(c.length, 0.7, 0.9);
    valid.configure(c.acts, 0.7, 0.9);
    EXPECT_EQ(odd.length, c.length);
    EXPECT_EQ(odd.window(), c.acts);
    testing::BarWalk walk(5);
    for (int i = 0; i < 150; ++i) {
      const Bar b = walk.next();
      update(odd, b);
      update(valid, b);
      ASSERT_EQ(odd.squeezeOn, valid.squeezeOn) << c.length << " at update " << i;
    }
  }
}

}  // namespace
}  // namespace qvr
