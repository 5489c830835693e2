#include "components/volume_splitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/bars.h"

namespace qvr {
namespace {

using testing::BarOwner;

struct Result {
  double up = 0;
  double down = 0;
};

class VolumeSplitterTest : public ::testing::Test {
 protected:
  // Stores bar number `bar` with the two volume figures and updates the splitter.
  Result feed(int32_t bar, double volume1, double volume2, int32_t sumLength, int32_t emaLength) {
    const bool newBar = owner.feed({bar, 20240102, 930, 10, 11, 9, 10, volume1, volume2});
    Result r;
    splitter.update(owner, newBar, sumLength, emaLength, r.up, r.down);
    return r;
  }

  BarOwner owner;
  VolumeSplitter splitter;
};

TEST_F(VolumeSplitterTest, DeltaGoesToOneSide) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double volume1, volume2, up, down;
  };
  int32_t bar = 0;
  for (const Case& c : {Case{700, 400, 300, 0}, Case{400, 700, 0, 300}, Case{500, 500, 0, 0}, Case{-2, 3, 0, 5},
                        Case{0.5, 0, 0.5, 0}}) {
    const Result r = feed(++bar, c.volume1, c.volume2, 1, 1);
    EXPECT_EQ(r.up, c.up) << c.volume1 << " " << c.volume2;
    EXPECT_EQ(r.down, c.down) << c.volume1 << " " << c.volume2;
  }
  // A NaN difference fails the test for a negative delta and lands on the up side.
  const Result r = feed(++bar, nan, 1, 1, 1);
  EXPECT_TRUE(std::isnan(r.up));
  EXPECT_EQ(r.down, 0.0);
}

TEST_F(VolumeSplitterTest, LengthOneGivesThePlainSumsIncludingTheInitialZeros) {
  struct Step {
    double volume1, volume2, up, down;
  };
  // Sums of the newest three entries; the first two windows reach the zeros.
  const Step steps[] = {{5, 1, 4, 0}, {1, 3, 4, 2}, {9, 8, 5, 2}, {2, 2, 1, 2}, {0, 7, 1, 7}};
  int32_t bar = 0;
  for (const Step& s : steps) {
    const Result r = feed(++bar, s.volume1, s.volume2, 3, 1);
    EXPECT_EQ(r.up, s.up) << bar;
    EXPECT_EQ(r.down, s.down) << bar;
  }
}

TEST_F(VolumeSplitterTest, SumLengthZeroSumsNothing) {
  const Result r = feed(1, 9, 1, 0, 1);
  EXPECT_EQ(r.up, 0.0);
  EXPECT_EQ(r.down, 0.0);
  EXPECT_EQ(splitter.upSeries.at(0), 8.0);
}

TEST_F(VolumeSplitterTest, LengthThreeHalvesTheDistanceToAConstantSum) {
  const double expected[] = {4, 6, 7, 7.5, 7.75};
  int32_t bar = 0;
  for (double e : expected) {
    const Result r = feed(++bar, 0, 8, 1, 3);
    EXPECT_EQ(r.down, e) << bar;
    EXPECT_EQ(r.up, 0.0) << bar;
  }
}

TEST_F(VolumeSplitterTest, UpdatesOfTheSameBarRewriteTheEntryButStepTheEma) {
  feed(1, 3, 1, 2, 1);  // the EMA states now hold the sums 2 and 0
  const double expected[] = {5, 6.5, 7.25};
  // The first call starts bar 2; the next two repeat it unchanged.
  for (double e : expected) EXPECT_EQ(feed(2, 8, 0, 1, 3).up, e);
  EXPECT_EQ(splitter.upSeries.at(0), 8.0);
  EXPECT_EQ(splitter.upSeries.at(1), 2.0);
  EXPECT_EQ(splitter.upSeries.at(2), 0.0);
}

TEST_F(VolumeSplitterTest, AnUpdatedBarReplacesItsEntry) {
  feed(1, 6, 0, 2, 1);
  EXPECT_EQ(feed(2, 10, 0, 2, 1).up, 16.0);
  const Result r = feed(2, 0, 4, 2, 1);  // bar 2 turns into a down bar
  EXPECT_EQ(r.up, 6.0);
  EXPECT_EQ(r.down, 4.0);
}

TEST_F(VolumeSplitterTest, SkippedBarsArePushedOnceForTheSplitter) {
  feed(1, 2, 0, 5, 1);
  // Bar 4 is stored three times in the owner's series, but the splitter sees one call.
  EXPECT_EQ(feed(4, 3, 0, 5, 1).up, 5.0);
}

TEST_F(VolumeSplitterTest, TheWholeSeriesCanBeSummed) {
  int32_t bar = 0;
  Result r;
  for (int i = 0; i < 350; ++i) r = feed(++bar, 1, 0, 299, 1);
  EXPECT_EQ(r.up, 299.0);
}

}  // namespace
}  // namespace qvr
