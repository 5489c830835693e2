// The swing detector's change list while memory runs out: growth fails without
// an exception, the detector's results stay exact, and a later change of length
// restarts the list.
#include <gtest/gtest.h>

#include <vector>

#include "components/change_history.h"
#include "components/swing_detector.h"
#include "failing_allocator.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

constexpr size_t kBlock = ChangeHistory::kBlockSize;

TEST(ChangeHistoryFaults, FailedBlockOrTableGrowthLeavesTheList) {
  ChangeHistory h;
  // The first block and its table: fail either allocation.
  for (long k : {0L, 1L}) {
    fault::failAfter(k);
    EXPECT_FALSE(h.push(1.0)) << k;
    fault::neverFail();
    EXPECT_EQ(h.size(), 0u);
  }
  // Sixteen blocks fill the table; the seventeenth needs a larger one.
  for (size_t i = 0; i < 16 * kBlock; ++i) ASSERT_TRUE(h.push(static_cast<double>(i)));
  for (long k : {0L, 1L}) {
    fault::failAfter(k);
    EXPECT_FALSE(h.push(-1.0)) << k;
    fault::neverFail();
    EXPECT_EQ(h.size(), 16 * kBlock);
  }
  // Within a block nothing is allocated.
  EXPECT_TRUE(h.push(-2.0));
  fault::failAfter(0);
  for (size_t i = 1; i < kBlock; ++i) ASSERT_TRUE(h.push(static_cast<double>(i)));
  EXPECT_FALSE(h.push(0.5));
  fault::neverFail();
  ASSERT_EQ(h.size(), 17 * kBlock);
  EXPECT_EQ(h[16 * kBlock], -2.0);
  EXPECT_EQ(h[16 * kBlock - 1], static_cast<double>(16 * kBlock - 1));
}

struct Feed {
  double open, close;
  bool newBar;
};

std::vector<Feed> walk(int count) {
  testing::Random random(9);
  std::vector<Feed> feeds;
  double level = 100;
  for (int i = 0; i < count; ++i) {
    level += random.normal();
    feeds.push_back({level, level + random.normal() * 0.3, i % 3 != 2});
  }
  return feeds;
}

using testing::bits;

// `starved` gets no memory for the feeds whose index is in [from, to); `plain` always does.
void feedBoth(SwingDetector& plain, SwingDetector& starved, const std::vector<Feed>& feeds, size_t from, size_t to) {
  for (size_t i = 0; i < feeds.size(); ++i) {
    const Feed& f = feeds[i];
    const int expected = plain.updateBar(f.open, f.close, f.newBar);
    if (i >= from && i < to) fault::failAfter(0);
    const int code = starved.updateBar(f.open, f.close, f.newBar);
    fault::neverFail();
    ASSERT_EQ(code, expected) << i;
    ASSERT_EQ(bits(starved.lastRsi()), bits(plain.lastRsi())) << i;
  }
}

TEST(SwingDetectorFaults, ResultsStayExactWhenTheChangeListCannotGrow) {
  const std::vector<Feed> feeds = walk(4000);
  SwingDetector plain, starved;
  ASSERT_NO_FATAL_FAILURE(feedBoth(plain, starved, feeds, 500, 4000));
  EXPECT_TRUE(plain.historyKept());
  EXPECT_FALSE(starved.historyKept());
  EXPECT_EQ(starved.changeCount(), plain.changeCount());

  // The same length needs no replay: both stay exact, with memory back or not.
  plain.setLength(5);
  starved.setLength(5);
  ASSERT_NO_FATAL_FAILURE(feedBoth(plain, starved, feeds, 0, 2000));
  EXPECT_FALSE(starved.historyKept());
}

TEST(SwingDetectorFaults, ANewLengthAfterALostListStartsTheListAgain) {
  const std::vector<Feed> feeds = walk(3000);
  SwingDetector plain, starved;
  ASSERT_NO_FATAL_FAILURE(feedBoth(plain, starved, feeds, 1000, 3000));
  ASSERT_FALSE(starved.historyKept());

  // The lost changes cannot be replayed with length 7: the list restarts, and the
  // detector's averages are those of a new detector fed the bars from here on.
  starved.setLength(7);
  EXPECT_TRUE(starved.historyKept());
  EXPECT_EQ(starved.changeCount(), 0);
  SwingDetector fresh;
  fresh.setLength(7);
  const std::vector<Feed> later = walk(2500);
  for (size_t i = 0; i < later.size(); ++i) {
    starved.updateBar(later[i].open, later[i].close, later[i].newBar);
    fresh.updateBar(later[i].open, later[i].close, later[i].newBar);
    ASSERT_EQ(bits(starved.lastRsi()), bits(fresh.lastRsi())) << i;
  }
  EXPECT_TRUE(starved.historyKept());

  // The list grew again, so the next new length is a true replay.
  starved.setLength(3);
  fresh.setLength(3);
  for (const Feed& f : later) {
    starved.updateBar(f.open, f.close, f.newBar);
    fresh.updateBar(f.open, f.close, f.newBar);
    ASSERT_EQ(bits(starved.lastRsi()), bits(fresh.lastRsi()));
  }
}

}  // namespace
}  // namespace qvr
