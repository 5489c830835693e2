/*
 * Checks FloatPCL, which publishes ten pivot levels computed from the price range between two
 * swing events. The tests rebuild the expected levels from the raw bars and the event positions
 * given by swingEvents, then compare them after each bar. Parameter 0 is the swing length and
 * parameter 1 the signal level. Other tests check that only the first calculation of a new bar
 * changes state, and that a new length restarts swing detection without touching the range or the
 * levels.
 */
#include "indicators/float_pcl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "core/catalog.h"
#include "output_view.h"
#include "swing_bars.h"

namespace qvr {
namespace {

using namespace testing;

// ASSERT_EQ leaves only this helper, so the caller has to wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop at the first wrong bar.
void expectLevels(const Indicator& ind, const PivotLevels& expected, size_t bar) {
  for (int k = 0; k < 10; ++k) ASSERT_EQ(ind.value(k), expected.values[k]) << "bar " << bar << " level " << k;
}

// The levels of the range [start, end): its highest high and lowest low (the
// first range also holds the zeros it starts from), the close before `end`
// and the open of `end`.
PivotLevels rangeLevels(const std::vector<Bar>& bars, size_t start, size_t end, bool first) {
  // Starting the first range from 0 means that with prices above zero its low stays 0, whatever
  // the bars' lows are.
  double H = first ? 0 : bars[start].high, L = first ? 0 : bars[start].low;
  for (size_t j = start; j < end; ++j) {
    H = std::max(H, bars[j].high);
    L = std::min(L, bars[j].low);
  }
  PivotLevels p;
  p.compute(H, L, bars[end - 1].close, bars[end].open);
  return p;
}

struct LevelCase {
  int length, signalLevel;
};

// GoogleTest finds this by argument lookup and uses it to print the parameter in failure messages.
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "length " << c.length << ", level " << c.signalLevel; }

class FloatPCLLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(FloatPCLLevels, EachSwingEventPublishesTheRangeItCloses) {
  const auto [length, level] = GetParam();
  const std::vector<Bar> bars = randomWalk(21, 4000);
  const std::vector<size_t> events = swingEvents(bars, length, level);
  // Makes sure that several ranges get closed; with no events the loop below would compare nothing
  // but the initial levels.
  ASSERT_GE(events.size(), 4u);

  const auto f = testing::created<FloatPCL>();
  f->setParameter(0, length);
  f->setParameter(1, level);
  PivotLevels expected;
  size_t start = 0, next = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(feedNth(*f, i, bars[i]), 0);
    // An event at bar i closes the range [start, i) and opens the next one at i, so bar i gives
    // only its open to the closed range while its high and low count for the next. Between events
    // the expected levels stay as they were.
    if (next < events.size() && events[next] == i) {
      expected = rangeLevels(bars, start, i, next == 0);
      start = i;
      ++next;
    }
    ASSERT_NO_FATAL_FAILURE(expectLevels(*f, expected, i));
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, FloatPCLLevels,
                         ::testing::Values(LevelCase{5, 1}, LevelCase{5, 2}, LevelCase{5, 3}, LevelCase{9, 1},
                                           LevelCase{1, 1}, LevelCase{14, 3}));

TEST(FloatPCL, HigherSignalLevelsEndFewerRanges) {
  const std::vector<Bar> bars = randomWalk(21, 4000);
  const size_t any = swingEvents(bars, 5, 1).size(), strong = swingEvents(bars, 5, 3).size();
  EXPECT_GT(strong, 0u);
  EXPECT_LT(strong, any);
}

TEST(FloatPCL, UpdatesAndUncalculatedBarsChangeNothing) {
  const std::vector<Bar> bars = randomWalk(8, 1500);
  // Both instances get the same new bars, but only one also gets updates, so any difference must
  // come from those.
  const auto plain = testing::created<FloatPCL>(), updated = testing::created<FloatPCL>();
  for (size_t i = 0; i < bars.size(); ++i) {
    feedNth(*plain, i, bars[i]);
    feedNth(*updated, i, bars[i]);
    // Wild values and back again: the stored bar ends as fed, the calculations
    // of the updates must have touched nothing.
    feedNth(*updated, i, {bars[i].close * 3, 1e6, -1e6, bars[i].open / 3});
    // Puts the true values back without calculating, and the next call repeats them with
    // calculation.
    feedNth(*updated, i, bars[i], 1, false);
    feedNth(*updated, i, bars[i]);
    for (int k = 0; k < 10; ++k) ASSERT_EQ(plain->value(k), updated->value(k)) << i;
    ASSERT_EQ(plain->range.runningHigh, updated->range.runningHigh) << i;
    ASSERT_EQ(plain->range.runningLow, updated->range.runningLow) << i;
  }
  // Guards against a pass in which both instances merely stayed at zero.
  EXPECT_NE(plain->value(3), 0.0);

  const auto uncalculated = testing::created<FloatPCL>();
  for (size_t i = 0; i < bars.size(); ++i) EXPECT_EQ(feedNth(*uncalculated, i, bars[i], 1, false), 0);
  EXPECT_EQ(uncalculated->range.detector.barsSeen(), 0);
  EXPECT_EQ(uncalculated->range.runningHigh, 0.0);
  EXPECT_EQ(uncalculated->value(3), 0.0);
}

TEST(FloatPCL, NewLengthRestartsTheDetectorOnly) {
  const std::vector<Bar> bars = randomWalk(4, 600);
  const auto f = testing::created<FloatPCL>();
  for (size_t i = 0; i < bars.size(); ++i) feedNth(*f, i, bars[i]);
  ASSERT_NE(f->value(3), 0.0);
  // A copy, so that the levels can be compared after the parameter change.
  const PivotLevels before = f->levels;
  const double high = f->range.runningHigh, low = f->range.runningLow;
  f->setParameter(0, 8);
  EXPECT_EQ(f->range.detector.barsSeen(), 0);
  EXPECT_EQ(f->range.detector.length(), 8);
  EXPECT_EQ(f->range.swingLength, 8);
  EXPECT_EQ(f->range.runningHigh, high);
  EXPECT_EQ(f->range.runningLow, low);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(f->value(k), before.values[k]);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(FloatPCL, EveryReadIsThePlainReadingOfTheMembers) {
  // Outputs outside 0 to 9 must read 0.0. The setup sets the swing length to 2 before the first
  // bar.
  testing::expectReadsMatch<FloatPCL>([](const FloatPCL& x, int i) { return testing::pivots(x.levels, i, 0.0); },
                                      {{0, 2}});
}

}  // namespace
}  // namespace qvr
