/*
 * Checks how bars reach an indicator and how instances are found again by id. A probe is fed
 * through setBar, which compares the bar number with currentBar: a higher number pushes entries,
 * an equal one rewrites the newest, a lower one leaves the series alone. The flags passed to
 * calculate and onBar, and the value setBar returns, show which path ran. The registry tests hand
 * instances to add and look them up with find; ids are compared relative to one another, because
 * instances from one test can remain in the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "core/indicator.h"
#include "core/registry.h"

namespace qvr {
namespace {

// Records what the bar feed tells it.
class Probe : public Indicator {
 public:
  // The mask selects which parts of the feed the probe takes; the default includes volumes, dates
  // and the onBar calls.
  explicit Probe(unsigned uses = kWholeFeed) : Indicator(uses) {}
  std::vector<bool> calculated, told;
  // Two different nonzero results let setBar's return value tell a new bar (7), an update (8) and
  // no calculation (0) apart.
  int calculate(bool newBar) override {
    calculated.push_back(newBar);
    return newBar ? 7 : 8;
  }
  void onBar(bool newBar) override { told.push_back(newBar); }
};

BarInput barWithClose(int bar, double close) {
  // The remainder keeps the int sums in range: INT_MAX gives 20200101 + 83647, while adding
  // INT_MAX itself would overflow.
  return {bar,      20200101 + bar % 100000, 900 + bar % 100000, close - 1, close + 1, close - 2, close, 10.0 * bar,
          3.0 * bar};
}

TEST(BarFeed, UpdatesReplaceTheNewestBar) {
  Probe p;
  for (int b = 1; b <= 4; ++b) p.setBar(barWithClose(b, b), true);
  EXPECT_EQ(p.setBar(barWithClose(5, 10), true), 7);
  EXPECT_EQ(p.setBar(barWithClose(5, 11), true), 8);
  EXPECT_EQ(p.closeSeries.at(0), 11.0);
  EXPECT_EQ(p.closeSeries.at(1), 4.0);
  EXPECT_EQ(p.calculated, (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(p.currentBar, 5);
}

TEST(BarFeed, GapsAreFilledWithCopiesOfTheNewBar) {
  Probe p;
  p.setBar(barWithClose(1, 1), true);
  p.setBar(barWithClose(2, 2), true);
  // Bar 5 after bar 2 pushes three entries, for 3, 4 and 5, which pushes bar 2 back to index 3.
  p.setBar(barWithClose(5, 7), true);
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(p.closeSeries.at(n), 7.0) << n;
    EXPECT_EQ(p.dateSeries.at(n), 20200106) << n;
  }
  EXPECT_EQ(p.closeSeries.at(3), 2.0);
  EXPECT_EQ(p.currentBar, 5);
}

TEST(BarFeed, OlderBarsAreIgnoredButStillCalculate) {
  Probe p;
  p.setBar(barWithClose(5, 5), true);
  EXPECT_EQ(p.setBar(barWithClose(3, 99), true), 8);
  // INT_MIN minus currentBar 5 does not fit an int, so the feed cannot rely on a plain int
  // difference to spot an older bar.
  EXPECT_EQ(p.setBar(barWithClose(INT_MIN, 99), true), 8);
  EXPECT_EQ(p.closeSeries.at(0), 5.0);
  EXPECT_EQ(p.currentBar, 5);
  EXPECT_EQ(p.calculated, (std::vector<bool>{true, false, false}));
}

TEST(BarFeed, NoCalcTellsOnBarButNeverCalculates) {
  Probe p;
  EXPECT_EQ(p.setBar(barWithClose(1, 1), false), 0);
  EXPECT_EQ(p.setBar(barWithClose(1, 2), false), 0);
  // Bar 0 is older than currentBar 1, yet onBar is still called with false, which gives the third
  // flag.
  EXPECT_EQ(p.setBar(barWithClose(0, 2), false), 0);
  EXPECT_TRUE(p.calculated.empty());
  EXPECT_EQ(p.told, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(p.closeSeries.at(0), 2.0);
}

TEST(BarFeed, FirstBarNumberDecidesThePath) {
  Probe zero;
  zero.setBar(barWithClose(0, 3), true);  // equal to currentBar 0: an update of slot 0
  EXPECT_EQ(zero.calculated, std::vector<bool>{false});
  EXPECT_EQ(zero.closeSeries.at(0), 3.0);
  Probe far;
  far.setBar(barWithClose(1000, 3), true);
  EXPECT_EQ(far.closeSeries.at(299), 3.0);
  // Bar 1000 fills the whole gap from 0 with its own data, so even index 9 holds 20200101 + 1000.
  EXPECT_EQ(far.dateSeries.at(9), 20201101);
}

TEST(BarFeed, SeriesKeepTheNewestBarsAndTheVolumeSum) {
  Probe p;
  for (int b = 1; b <= 301; ++b) p.setBar(barWithClose(b, b), true);
  EXPECT_EQ(p.highSeries.at(299), 2.0 + 1);  // the second bar; the first is gone
  EXPECT_EQ(p.dateSeries.at(9), 20200101 + 292);
  EXPECT_EQ(p.volumeSeries.at(0), p.volume1Series.at(0) + p.volume2Series.at(0));
  EXPECT_EQ(p.timeSeries.at(0), 900 + 301);
}

TEST(BarFeed, AJumpToTheLastBarNumberIsCappedAtTheSeriesSize) {
  Probe p;
  p.setBar(barWithClose(1, 1), true);
  p.setBar(barWithClose(INT_MAX, 4), true);
  EXPECT_EQ(p.currentBar, INT_MAX);
  for (int n = 0; n < 300; ++n) ASSERT_EQ(p.closeSeries.at(n), 4.0) << n;
  EXPECT_EQ(p.setBar(barWithClose(INT_MAX, 5), true), 8);
  EXPECT_EQ(p.closeSeries.at(0), 5.0);
}

// The feed does what the indicator takes of it, on each path a bar can take,
// and keeps element 0 of the open and close series apart as well.
TEST(BarFeed, DoesWhatTheIndicatorTakesOnEveryPath) {
  for (unsigned uses :
       {unsigned{kPricesOnly}, unsigned{kVolumes}, unsigned{kDates}, unsigned{kBarNotice}, unsigned{kWholeFeed}}) {
    Probe p(uses);
    const std::vector<BarInput> bars = {barWithClose(1, 1), barWithClose(1, 2), barWithClose(4, 3)};
    for (const BarInput& b : bars) {  // a new bar, its update and a gap of three
      p.setBar(b, true);
      SCOPED_TRACE(::testing::Message() << "uses " << uses << ", bar " << b.bar << " close " << b.close);
      EXPECT_EQ(p.closeSeries.at(0), b.close);
      EXPECT_EQ(p.openSeries.at(0), b.open);
      EXPECT_EQ(p.newestOpen, b.open);
      EXPECT_EQ(p.newestClose, b.close);
      const bool volumes = (uses & kVolumes) != 0, dates = (uses & kDates) != 0;
      EXPECT_EQ(p.volumeSeries.at(0), volumes ? b.volume1 + b.volume2 : 0.0);
      // Bar 4 pushes three entries and so reaches index 2; before it just one entry has been
      // written, and index 2 still reads 0.
      EXPECT_EQ(p.volume2Series.at(2), volumes && b.bar == 4 ? b.volume2 : 0.0);
      EXPECT_EQ(p.dateSeries.at(0), dates ? b.date : 0);
      EXPECT_EQ(p.timeSeries.at(2), dates && b.bar == 4 ? b.time : 0);
    }
    EXPECT_EQ(p.told.size(), (uses & kBarNotice) != 0 ? 3u : 0u);
    EXPECT_EQ(p.calculated.size(), 3u);
  }
}

TEST(Registry, CopiesTheSymbolTextAndRunsReset) {
  struct Counting : Probe {
    int resets = 0;
    void reset() override { ++resets; }
  };
  auto make = [] { return std::make_unique<Counting>(); };
  auto a = make();
  // Taken before the move empties the unique_ptr; the reads below rely on the registry keeping the
  // instance alive.
  Counting* rawA = a.get();
  const int idA = IndicatorRegistry::add(std::move(a), nullptr);
  ASSERT_GE(idA, kFirstId);
  EXPECT_STREQ(rawA->symbolText, "<unk>");
  EXPECT_EQ(rawA->resets, 1);
  EXPECT_EQ(IndicatorRegistry::find(idA), rawA);

  const std::string longSymbol(80, 'S');
  auto b = make();
  Counting* rawB = b.get();
  const int idB = IndicatorRegistry::add(std::move(b), longSymbol.c_str());
  EXPECT_EQ(idB, idA + 1);
  EXPECT_EQ(std::strlen(rawB->symbolText), 49u);
  EXPECT_EQ(IndicatorRegistry::find(idB + 1), nullptr);
  EXPECT_EQ(IndicatorRegistry::add(nullptr, "X"), -1);  // failed creation consumes no id
  EXPECT_EQ(IndicatorRegistry::add(make(), "X"), idB + 1);
}

// Ids past the first table chunk (index 65536 and on) find their own instances,
// and so do those just before it; ids beyond the newest find none.
TEST(Registry, FindsEveryInstanceAcrossATableChunkBoundary) {
  std::vector<Indicator*> created;
  int lastId = 0;
  while (lastId < kFirstId + detail::kChunkSize + 2) {
    auto instance = std::make_unique<Probe>();
    created.push_back(instance.get());
    lastId = IndicatorRegistry::add(std::move(instance), "S");
    ASSERT_GE(lastId, kFirstId);
  }
  // Counted back from the newest id, since ids are consecutive and earlier tests may have used the
  // first ones.
  const int firstId = lastId - static_cast<int>(created.size()) + 1;
  for (int id = firstId; id <= lastId; ++id) {
    ASSERT_EQ(IndicatorRegistry::find(id), created[static_cast<size_t>(id - firstId)]) << "id " << id;
    ASSERT_EQ(IndicatorRegistry::find(id)->id, id);
  }
  EXPECT_EQ(IndicatorRegistry::find(lastId + 1), nullptr);
  EXPECT_EQ(IndicatorRegistry::find(lastId + int{detail::kChunkSize}), nullptr);
  IndicatorRegistry::discardAllForTesting();
}

}  // namespace
}  // namespace qvr
