/*
 * Checks the levels SwingPCL publishes at swing events, once against FloatPCL and otherwise
 * against values recomputed from the whole bar history. The event bars come from swingEvents,
 * closedRanges turns them into one high and low per event, and PivotLevels computes the expected
 * levels from those. Where a result is to be worked out by hand, shapeRanges first plants known
 * extremes in the bars. Tests built on swingEvents pass length 5 and level 1 and leave parameters
 * 0 and 1 untouched, so the indicator's defaults must agree with these two numbers.
 */
#include "indicators/swing_pcl.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <limits>
#include <random>

#include "core/catalog.h"
#include "indicators/float_pcl.h"
#include "output_view.h"
#include "swing_bars.h"

namespace qvr {
namespace {

using namespace testing;

struct Extremes {
  double high, low;
};

// High and low of each range closed by the events: range 0 runs from the first
// bar (and from the zeros it starts with), range k from event k - 1 up to event k.
std::vector<Extremes> closedRanges(const std::vector<Bar>& bars, const std::vector<size_t>& events) {
  std::vector<Extremes> ranges;
  for (size_t k = 0; k < events.size(); ++k) {
    const size_t start = k == 0 ? 0 : events[k - 1];
    Extremes e = k == 0 ? Extremes{0, 0} : Extremes{bars[start].high, bars[start].low};
    // The event bar is left out here and opens the next range instead, so neighbouring ranges
    // share no bar. Bars from the last event on belong to no closed range.
    for (size_t j = start; j < events[k]; ++j) {
      e.high = std::max(e.high, bars[j].high);
      e.low = std::min(e.low, bars[j].low);
    }
    ranges.push_back(e);
  }
  return ranges;
}

// Gives every bar of range k the high and low of shapes[k], where given.
void shapeRanges(std::vector<Bar>& bars, const std::vector<size_t>& events, const std::vector<Extremes>& shapes) {
  for (size_t k = 1; k < shapes.size() && k < events.size(); ++k) {
    // A high of 0 marks a range to leave as the walk made it. Range 0 is never shaped, since the
    // loop starts at 1.
    if (shapes[k].high == 0) continue;
    for (size_t j = events[k - 1]; j < events[k]; ++j) {
      bars[j].high = shapes[k].high;
      bars[j].low = shapes[k].low;
    }
  }
}

TEST(SwingPCL, OneSegmentGivesTheLevelsOfFloatPCL) {
  const std::vector<Bar> bars = randomWalk(31, 5000);
  std::mt19937 rng(2);
  const auto s = testing::created<SwingPCL>();
  const auto f = testing::created<FloatPCL>();
  int events = 0;
  double lastPivot = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    if (i == 1500 || i == 3000) {
      // Gives length 6 with level 2 at bar 1500, then length 9 with level 1 at bar 3000.
      const int length = 3 + static_cast<int>(i / 500), level = i == 1500 ? 2 : 1;
      s->setParameter(0, length);
      f->setParameter(0, length);
      s->setParameter(1, level);
      f->setParameter(1, level);
    }
    feedNth(*s, i, bars[i]);
    feedNth(*f, i, bars[i]);
    // Feeding the same index again with a wider bar, on about a third of the bars, checks that
    // both indicators treat such a repeat alike.
    if (rng() % 3 == 0) {
      const Bar wild{bars[i].open + 1, bars[i].high + 5, bars[i].low - 5, bars[i].close - 1};
      feedNth(*s, i, wild);
      feedNth(*f, i, wild);
    }
    for (int k = 0; k < 10; ++k)
      ASSERT_EQ(std::bit_cast<uint64_t>(s->value(k)), std::bit_cast<uint64_t>(f->value(k))) << i << " " << k;
    events += s->value(3) != lastPivot;
    lastPivot = s->value(3);
  }
  // Guards against an empty comparison: the levels must really have changed many times.
  EXPECT_GT(events, 20);
}

struct SegmentCase {
  int firstCount, laterCount;  // segmentCount before and after the middle event
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SegmentCase.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.firstCount << " then " << c.laterCount; }

class SwingPCLSegments : public ::testing::TestWithParam<SegmentCase> {};

// At event k the levels span ranges k - n + 1 .. k; history entries not yet
// filled count as a high and low of 0.
TEST_P(SwingPCLSegments, LevelsSpanTheNewestClosedRanges) {
  const SegmentCase c = GetParam();
  const std::vector<Bar> bars = randomWalk(12, 4000);
  const std::vector<size_t> events = swingEvents(bars, 5, 1);
  ASSERT_GT(events.size(), 30u);
  const std::vector<Extremes> ranges = closedRanges(bars, events);
  const size_t middle = events.size() / 2;

  const auto s = testing::created<SwingPCL>();
  s->setParameter(2, c.firstCount);
  size_t next = 0;
  PivotLevels expected;
  for (size_t i = 0; i < bars.size(); ++i) {
    // Set before the middle event's bar is fed, so that event already uses laterCount. With 1 then
    // 10 it needs nine ranges that closed while the count was 1.
    if (next == middle && i == events[middle]) s->setParameter(2, c.laterCount);
    feedNth(*s, i, bars[i]);
    if (next < events.size() && events[next] == i) {
      const int n = next < middle ? c.firstCount : c.laterCount;
      Extremes e = ranges[next];
      for (int back = 1; back < n; ++back) {
        // With n = 3 at event 1, back = 1 reads range 0 and back = 2 falls before the first range,
        // giving zeros.
        const Extremes older = next >= static_cast<size_t>(back) ? ranges[next - back] : Extremes{0, 0};
        e.high = std::max(e.high, older.high);
        e.low = std::min(e.low, older.low);
      }
      expected.compute(e.high, e.low, bars[i - 1].close, bars[i].open);
      ++next;
    }
    // Between events expected stays as it was, so this also checks that the levels hold until the
    // next swing.
    for (int k = 0; k < 10; ++k) ASSERT_EQ(s->value(k), expected.values[k]) << "bar " << i << " level " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, SwingPCLSegments,
                         ::testing::Values(SegmentCase{1, 1}, SegmentCase{2, 2}, SegmentCase{3, 3}, SegmentCase{10, 10},
                                           SegmentCase{1, 10}, SegmentCase{10, 1}, SegmentCase{4, 7}));

TEST(SwingPCL, ThreeSegmentsTakeTheirHighestHighAndLowestLow) {
  std::vector<Bar> bars = randomWalk(12, 2000);
  const std::vector<size_t> events = swingEvents(bars, 5, 1);
  ASSERT_GE(events.size(), 5u);
  // Event 4 with three segments spans ranges 2 to 4: the highest high is 12, from range 3, and the
  // lowest low is 7, from range 4.
  shapeRanges(bars, events, {{0, 0}, {0, 0}, {10, 8}, {12, 9}, {11, 7}});
  const auto s = testing::created<SwingPCL>();
  s->setParameter(2, 3);
  for (size_t i = 0; i <= events[4]; ++i) feedNth(*s, i, bars[i]);
  EXPECT_EQ(s->value(3), (7 + 12 + bars[events[4] - 1].close) / 3);
  EXPECT_EQ(s->value(4), bars[events[4]].open);
  EXPECT_EQ(s->value(5), bars[events[4] - 1].close);
  EXPECT_EQ(s->value(6), (7 + 12 + bars[events[4]].open) / 3);
}

TEST(SwingPCL, OnlyTheTenNewestRangesAreKept) {
  std::vector<Bar> bars = randomWalk(12, 4000);
  const std::vector<size_t> events = swingEvents(bars, 5, 1);
  ASSERT_GE(events.size(), 13u);
  shapeRanges(bars, events, {{0, 0}, {1000, 1}});
  const auto s = testing::created<SwingPCL>();
  s->setParameter(2, 10);
  for (size_t i = 0; i <= events[11]; ++i) {
    feedNth(*s, i, bars[i]);
    if (i == events[10]) {
      // Ranges 1 to 10: the extreme range is the oldest kept.
      EXPECT_EQ(s->value(3), (1 + 1000 + bars[i - 1].close) / 3);
    }
  }
  // Ranges 2 to 11: it is gone.
  EXPECT_LT(s->value(3), (1 + 1000 + bars[events[11] - 1].close) / 3 - 1);
  // Without a lower bound, a level of 0 would also pass the check above.
  EXPECT_GT(s->value(3), 50.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(SwingPCL, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<SwingPCL>([](const SwingPCL& x, int i) { return testing::pivots(x.levels, i, 0.0); },
                                      {{0, 2}, {2, 3}});
}

}  // namespace
}  // namespace qvr
