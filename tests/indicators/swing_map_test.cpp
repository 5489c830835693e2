#include "indicators/swing_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "indicators/market_map.h"
#include "output_view.h"
#include "profile_feed.h"
#include "swing_bars.h"

namespace qvr {
namespace {

using testing_profile::Fed;
using testing_profile::ProfileBar;
using testing_profile::variedBar;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

class SwingMapTest : public ::testing::Test, public Fed<SwingMap> {
 protected:
  SwingMap& map = ind;

  std::vector<int32_t> swings() const { return {std::begin(map.swingBars), std::end(map.swingBars)}; }
  // Recorded swings as a SwingMap holds them: bar numbers, most recent first,
  // empty slots 0.
  static std::vector<int32_t> slots(std::vector<int32_t> newestFirst) {
    newestFirst.resize(SwingMap::kSwingSlots, 0);
    return newestFirst;
  }
  // Bars 1..newestBar - 1 with no swing recorded (signalLevel 3, flat mid price),
  // then the given swings, window ends start and end, and the calculation of bar
  // newestBar.
  void calculateAt(int newestBar, const std::vector<int32_t>& newestFirst, int start, int end) {
    map.setParameter(4, 3);
    feedVaried(newestBar - 1);
    ASSERT_EQ(swings(), slots({}));
    std::copy(newestFirst.begin(), newestFirst.end(), map.swingBars);
    map.setParameter(1, start);
    map.setParameter(2, end);
    feedVaried(1);
  }
};

// The MarketMap of window first..last fed the same bars: what SwingMap's profile must equal.
std::vector<double> marketMapOutputs(int first, int last, int bars, int bucketCount = 100) {
  Fed<MarketMap> m;
  m.ind.setParameter(0, bucketCount);
  m.ind.setParameter(1, first);
  m.ind.setParameter(2, last);
  m.feedVaried(bars);
  return m.outputs();
}

// Outputs 2 and 3 are SwingMap's own; compare the rest.
std::vector<double> profileOutputs(std::vector<double> outputs) {
  outputs[2] = outputs[3] = 0.0;
  return outputs;
}

TEST_F(SwingMapTest, SignalLevelZeroRecordsEveryBarAndProfilesTheNewestAlone) {
  feedVaried(25);
  std::vector<int32_t> expected;
  for (int n = 25; n > 5; --n) expected.push_back(n);
  EXPECT_EQ(swings(), expected);
  EXPECT_EQ(map.value(2), 0.0);
  EXPECT_EQ(map.value(3), 0.0);
  EXPECT_EQ(outputs(), marketMapOutputs(0, 0, 25));
  EXPECT_EQ(map.value(0), variedBar(25).low);
}

TEST_F(SwingMapTest, BothEndsAtTheNewestBarNeverBuild) {
  map.setParameter(2, 0);
  feedVaried(30);
  EXPECT_EQ(outputs(), std::vector<double>(700, 0.0));
}

TEST_F(SwingMapTest, WindowBetweenTwoRecordedSwings) {
  calculateAt(100, {95, 90}, 2, 1);
  EXPECT_EQ(map.value(2), 10.0);
  EXPECT_EQ(map.value(3), 5.0);
  EXPECT_EQ(profileOutputs(outputs()), marketMapOutputs(10, 5, 100));
  EXPECT_NE(profileOutputs(outputs()), marketMapOutputs(10, 4, 100));
}

TEST_F(SwingMapTest, MissingSwingsHoldTheOutputs) {
  calculateAt(61, {55, 50}, 0, 3);  // a third swing is needed
  EXPECT_EQ(outputs(), std::vector<double>(700, 0.0));

  map.swingBars[2] = 40;
  feedVaried(1);
  EXPECT_EQ(map.value(3), 22.0);
  const std::vector<double> built = outputs();

  // Slots holding 0 or a negative bar number are empty.
  for (int32_t empty : {0, -4, std::numeric_limits<int32_t>::min()}) {
    map.swingBars[2] = empty;
    feedVaried(1);
    EXPECT_EQ(outputs(), built) << empty;
  }
  // Both ends are checked: a present end swing does not carry a missing start swing.
  map.swingBars[2] = 40;
  map.setParameter(1, 5);
  feedVaried(1);
  EXPECT_EQ(outputs(), built);
}

TEST_F(SwingMapTest, SwingMoreThan298BarsBackIsCut) {
  calculateAt(400, {1}, 0, 1);
  EXPECT_EQ(map.value(2), 0.0);
  EXPECT_EQ(map.value(3), 399.0);
  EXPECT_EQ(profileOutputs(outputs()), marketMapOutputs(0, 298, 400));
}

TEST_F(SwingMapTest, WindowWhollyBeyondTheStoredBars) {
  calculateAt(400, {50, 10}, 2, 1);
  EXPECT_EQ(map.value(2), 390.0);
  EXPECT_EQ(map.value(3), 350.0);
  EXPECT_EQ(map.value(0), 0.0);
  EXPECT_EQ(map.value(1), 0.0);
  for (int j = 0; j <= 100; ++j) EXPECT_EQ(bucket(j), 0.0) << j;
  for (int j = 0; j < 100; ++j) EXPECT_EQ(mark(j), j == 0 || j == 99 ? 1.0 : 0.0) << j;
}

// The swings recorded from a random walk are those a detector of the same length
// reports at the signal level, most recent first.
TEST(SwingMap, RecordsTheSwingsAtTheSignalLevel) {
  const std::vector<testing::Bar> bars = testing::randomWalk(11, 3000);
  for (int level : {1, 2, 3}) {
    for (int length : {5, 9}) {
      Fed<SwingMap> map;
      map.ind.setParameter(3, length);
      map.ind.setParameter(4, level);
      for (const testing::Bar& b : bars) map.feed({b.low, b.high, 1.0, b.open, b.close});
      const std::vector<size_t> events = testing::swingEvents(bars, length, level);
      ASSERT_GE(events.size(), 20u) << level << " " << length;
      for (int k = 0; k < SwingMap::kSwingSlots; ++k)
        EXPECT_EQ(map.ind.swingBars[k], static_cast<int32_t>(events[events.size() - 1 - k] + 1)) << level << " " << k;
    }
  }
}

TEST(SwingMap, BarsStoredWithoutCalculationStillRecordSwings) {
  const std::vector<testing::Bar> bars = testing::randomWalk(5, 800);
  Fed<SwingMap> quiet, calculated;
  for (Fed<SwingMap>* m : {&quiet, &calculated}) {
    m->ind.setParameter(4, 1);
    m->ind.setParameter(1, 3);
    m->ind.setParameter(2, 1);
  }
  for (size_t i = 0; i < bars.size(); ++i) {
    const ProfileBar b = {bars[i].low, bars[i].high, 1.0 + i % 7, bars[i].open, bars[i].close};
    calculated.feed(b);
    quiet.feed(b, i + 1 == bars.size());
  }
  EXPECT_EQ(std::vector<int32_t>(std::begin(quiet.ind.swingBars), std::end(quiet.ind.swingBars)),
            std::vector<int32_t>(std::begin(calculated.ind.swingBars), std::end(calculated.ind.swingBars)));
  EXPECT_GT(quiet.ind.swingBars[2], 0);
  EXPECT_EQ(quiet.outputs(), calculated.outputs());
}

TEST_F(SwingMapTest, UpdatesOfTheNewestBarNeitherRecordNorCalculate) {
  feedVaried(10);
  const std::vector<double> before = outputs();
  const int seen = map.detector.barsSeen();
  map.setParameter(0, 20);
  update({1.0, 500.0, 1e6, 90.0, 120.0});
  update({2.0, 400.0, 1e6, 80.0, 130.0});
  EXPECT_EQ(map.detector.barsSeen(), seen);
  EXPECT_EQ(map.swingBars[0], 10);
  EXPECT_EQ(map.swingBars[1], 9);
  EXPECT_EQ(outputs(), before);
}

TEST_F(SwingMapTest, SwingLengthRestartsTheDetectorOnly) {
  feedVaried(30);
  const std::vector<int32_t> recorded = swings();
  map.setParameter(3, 7.8);
  EXPECT_EQ(map.detector.length(), 7);
  EXPECT_EQ(map.detector.barsSeen(), 0);
  EXPECT_EQ(swings(), recorded);
  map.setParameter(3, kNan);
  EXPECT_EQ(map.detector.length(), 1);
}

// Creation runs reset once: every parameter takes its row's default, the
// detector starts at the default length, and no swing is recorded. The defaults
// are the rows' own: an instance created after another one was changed and fed
// starts from them all the same.
TEST_F(SwingMapTest, ResetAppliesEveryRowDefault) {
  EXPECT_EQ(map.swingLength, 5);
  EXPECT_EQ(map.detector.length(), map.swingLength);
  EXPECT_EQ(map.signalLevel, 0);
  map.setParameter(0, 40);
  map.setParameter(1, 4);
  map.setParameter(2, 6);
  map.setParameter(3, 9);
  map.setParameter(4, 1);
  feedVaried(15);
  map.swingBars[0] = 12;
  const auto next = testing::created<SwingMap>();
  EXPECT_EQ(next->bucketCount, 100);
  EXPECT_EQ(next->startSwing, 0);
  EXPECT_EQ(next->endSwing, 1);
  EXPECT_EQ(next->swingLength, 5);
  EXPECT_EQ(next->signalLevel, 0);
  EXPECT_EQ(std::vector<int32_t>(std::begin(next->swingBars), std::end(next->swingBars)), slots({}));
}

TEST(SwingMap, ParametersComeFromTheCatalogRows) {
  struct Case {
    int index;
    double value;
    int32_t SwingMap::*field;
    int32_t expected;
  } cases[] = {
      {0, 0.0, &SwingMap::bucketCount, 1},  {0, 250.0, &SwingMap::bucketCount, 199},
      {0, kNan, &SwingMap::bucketCount, 1}, {1, 25.0, &SwingMap::startSwing, 19},
      {1, -1.0, &SwingMap::startSwing, 0},  {1, 3.9, &SwingMap::startSwing, 3},
      {2, 19.5, &SwingMap::endSwing, 19},   {2, -1e300, &SwingMap::endSwing, 0},
      {4, 0.0, &SwingMap::signalLevel, 1},  {4, 7.0, &SwingMap::signalLevel, 3},
      {4, 2.2, &SwingMap::signalLevel, 2},
  };
  for (const Case& c : cases) {
    Fed<SwingMap> m;
    m.ind.setParameter(c.index, c.value);
    EXPECT_EQ(m.ind.*c.field, c.expected) << c.index << " " << c.value;
  }
  Fed<SwingMap> m;
  EXPECT_EQ(m.ind.signalLevel, 0);  // reset does not set it
  EXPECT_EQ(m.ind.detector.length(), 5);
  m.ind.setParameter(3, 1000);
  EXPECT_EQ(m.ind.detector.length(), 299);
  for (int ignored : {-1, 5, 100}) m.ind.setParameter(ignored, 7);
  EXPECT_EQ(m.ind.bucketCount, 100);
  EXPECT_EQ(m.ind.startSwing, 0);
  EXPECT_EQ(m.ind.endSwing, 1);
  EXPECT_EQ(m.ind.signalLevel, 0);
}

TEST_F(SwingMapTest, OutputIndexes) {
  calculateAt(51, {44, 41}, 2, 1);
  EXPECT_EQ(map.value(2), 10.0);
  EXPECT_EQ(map.value(3), 7.0);
  for (int index : {-1, 4, 50, 99, std::numeric_limits<int>::min()}) EXPECT_EQ(map.value(index), 0.0) << index;
  EXPECT_EQ(map.value(250), bucket(150));
  EXPECT_EQ(map.value(350), map.value(299));
  EXPECT_EQ(map.value(std::numeric_limits<int>::max()), map.value(699));
  EXPECT_EQ(map.value(599), 1.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(SwingMap, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<SwingMap>(
      [](const SwingMap& x, int i) {
        return i == 2 ? x.firstOffset : i == 3 ? x.lastOffset : testing::profile(x.profile, i);
      },
      {{3, 2}, {4, 1}, {2, 2}});
}

}  // namespace
}  // namespace qvr
