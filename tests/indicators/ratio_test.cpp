#include "indicators/ratio.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "output_view.h"
#include "support/bars.h"
#include "support/plain_window.h"
#include "support/ratio_scale_ends.h"

namespace qvr {
namespace {

using testing::Bar;
using testing::feed;

struct Lengths {
  int lookback, sum, signal;
};

// The oscillator recomputed from the whole history of bars and values.
struct PlainRatio {
  // The order here must match the initializer in EveryNewBar, which passes the lengths and six
  // empty vectors; signal keeps its default.
  Lengths len;
  std::vector<double> highs, lows, closes, ranges, positions, ratios;
  double signal = 0;

  // Called once per new bar, since each call appends to every vector. Ranges and positions stay as
  // computed, so after a change of lengths the sums mix entries made with the old and the new
  // lookback.
  void calculate(const Bar& b) {
    highs.push_back(b.high);
    lows.push_back(b.low);
    closes.push_back(b.close);
    const double hh = testing::windowHighest(highs, len.lookback);
    const double ll = testing::windowLowest(lows, len.lookback);
    ranges.push_back(hh - ll);
    positions.push_back(b.close - ll);
    const double r = testing::windowSum(ranges, len.sum);
    const double p = testing::windowSum(positions, len.sum);
    // A range sum near zero would make the division meaningless, so the quotient counts as 0 and
    // the result is -50. Otherwise p = 60 and r = 80 give 0.75 * 100 - 50 = 25.
    ratios.push_back((std::fabs(r) < 1e-10 ? 0.0 : p / r) * 100.0 - 50.0);
    signal = testing::windowMean(ratios, len.signal);
  }
};

void setLengths(Ratio& r, const Lengths& l) {
  r.setParameter(0, l.lookback);
  r.setParameter(1, l.sum);
  r.setParameter(2, l.signal);
}

TEST(Ratio, ResetStartsEmptyWindows) {
  const auto r = testing::created<Ratio>();
  EXPECT_EQ(r->signal, 0.0);
  EXPECT_EQ(r->value(0), 0.0);
  EXPECT_EQ(r->value(1), 0.0);
  EXPECT_EQ(r->ratioSeries.capacity(), 300);
  EXPECT_EQ(r->rangeSeries.capacity(), 300);
  EXPECT_EQ(r->positionSeries.capacity(), 300);
}

struct Run {
  Lengths before, after;  // lengths for the first 200 bars, then for the rest
};

class RatioMatchesRecomputation : public ::testing::TestWithParam<Run> {};

TEST_P(RatioMatchesRecomputation, EveryNewBar) {
  const auto r = testing::created<Ratio>();
  setLengths(*r, GetParam().before);
  PlainRatio plain{GetParam().before, {}, {}, {}, {}, {}, {}};
  testing::BarWalk walk(21);
  for (int bar = 1; bar <= 420; ++bar) {  // past the 300 slots of every series
    // The lengths change after 200 bars, so the new windows reach back over entries made under the
    // old ones.
    if (bar == 201) {
      const double before = r->value(0);
      setLengths(*r, GetParam().after);
      plain.len = GetParam().after;
      EXPECT_EQ(r->value(0), before) << "setting a parameter recomputes nothing";
    }
    const Bar b = walk.next();
    ASSERT_EQ(feed(*r, bar, b), 0);
    plain.calculate(b);
    ASSERT_EQ(r->value(0), testing::element(plain.ratios, 0)) << "bar " << bar;
    ASSERT_EQ(r->value(1), plain.signal) << "bar " << bar;
    // The element before the newest must be the previous bar's ratio, which shows that each bar
    // adds exactly one entry.
    ASSERT_EQ(r->ratioSeries.at(1), testing::element(plain.ratios, 1)) << "bar " << bar;
  }
}

// The step from 1 to 299 asks for longer windows than the 201 bars fed so far, so zeros fill the
// rest.
INSTANTIATE_TEST_SUITE_P(Lengths, RatioMatchesRecomputation,
                         ::testing::Values(Run{{5, 5, 5}, {5, 5, 5}}, Run{{1, 1, 1}, {299, 299, 299}},
                                           Run{{20, 3, 9}, {2, 50, 1}}, Run{{299, 299, 299}, {7, 8, 30}}));

TEST(Ratio, ScaleEndsOnceTheWindowsAreFull) {
  for (const testing::RatioScaleEnd& c : testing::kRatioScaleEnds) {
    const auto r = testing::created<Ratio>();
    for (int bar = 1; bar <= 40; ++bar) {
      feed(*r, bar, c.bar(bar));
      // A lookback of 5 is first full at bar 5, and a sum of five such entries at bar 5 + 4 = 9.
      if (bar >= 9) {
        EXPECT_EQ(r->value(0), c.expected) << c.name << ", bar " << bar;
      }
      // The signal averages five ratios, so it needs four more bars: 9 + 4 = 13.
      if (bar >= 13) {
        EXPECT_EQ(r->value(1), c.expected) << c.name << ", bar " << bar;
      }
    }
  }
}

TEST(Ratio, EarlyWindowsSeeTheZeroFilledSlots) {
  // A flat market at the first bar: the lowest low of the window is a 0.0 slot,
  // so the close sits at the top of the range.
  const auto r = testing::created<Ratio>();
  feed(*r, 1, testing::flatBar(80.0));
  EXPECT_EQ(r->rangeSeries.at(0), 80.0);
  // Range and position are both 80 - 0 = 80, which gives 80 / 80 * 100 - 50 = 50.
  EXPECT_EQ(r->value(0), 50.0);
  EXPECT_EQ(r->value(1), 10.0);  // the average divides by 5 over four 0.0 elements
}

TEST(Ratio, OnlyNewBarsAdvanceTheOscillator) {
  const auto r = testing::created<Ratio>();
  testing::BarWalk walk(4);
  for (int bar = 1; bar <= 30; ++bar) feed(*r, bar, walk.next());
  const double ratio = r->value(0), signal = r->value(1), range = r->rangeSeries.at(0);

  EXPECT_EQ(feed(*r, 30, {50, 500, 1, 499}), 0);         // update of the newest bar
  EXPECT_EQ(feed(*r, 12, {50, 500, 1, 499}), 0);         // an older bar
  EXPECT_EQ(feed(*r, 31, {50, 500, 1, 499}, false), 0);  // stored without calculation
  EXPECT_EQ(r->value(0), ratio);
  EXPECT_EQ(r->value(1), signal);
  EXPECT_EQ(r->rangeSeries.at(0), range);

  // A jump of bar numbers is one calculation, and it reads the bar stored
  // without calculation.
  feed(*r, 33, {50, 60, 40, 55});
  EXPECT_EQ(r->ratioSeries.at(1), ratio);
  EXPECT_EQ(r->rangeSeries.at(1), range);
  EXPECT_EQ(r->rangeSeries.at(0), 500.0 - 1.0);
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(Ratio, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<Ratio>(
      [](const Ratio& x, int i) { return i == 0   ? x.ratioSeries.at(0)
                                         : i == 1 ? x.signal
                                                  : 0.0; }, {});
}

}  // namespace
}  // namespace qvr
