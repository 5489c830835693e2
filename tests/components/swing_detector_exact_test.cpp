// The detector's running Wilder averages against a plain replay of the whole
// change lists on every feed, bit for bit, on long random streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "components/swing_detector.h"
#include "core/series_buffer.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

// The detector written the direct way: two change lists, both averages replayed
// from the first entry on every feed.
class FullReplayDetector {
 public:
  // Zeroes the warm-up count and the swing memories but keeps the change lists and the three
  // series, so wilder() replays the old changes with the new length. Requests below 1 act as 1,
  // which keeps the division by length_ valid.
  void setLength(int n) {
    length_ = n >= 1 ? n : 1;
    barsSeen_ = 0;
    troughRsi_ = troughPrice_ = peakRsi_ = peakPrice_ = 0;
  }

  int updateBar(double open, double close, bool newBar) {
    const double mid = (open + close) * 0.5;
    if (newBar)
      mids_.push(mid);
    else
      mids_.setNewest(mid);
    // Counts feeds, not bars: an update of the newest bar advances the warm-up too.
    ++barsSeen_;
    if (barsSeen_ >= 2) {
      const double d = mids_.at(0) - mids_.at(1);
      // An update swaps the newest change for a recomputed one. The lists are still empty when the
      // second feed updates the first bar, so that feed appends instead.
      if (!newBar && !up_.empty()) {
        up_.pop_back();
        down_.pop_back();
      }
      // A NaN difference fails this test and lands in down_, where it stays in each later replay
      // unless an update pops it first.
      if (d > 0) {
        up_.push_back(d);
        down_.push_back(0);
      } else {
        up_.push_back(0);
        down_.push_back(-d);
      }
    }
    // Once past the warm-up, two zero averages give 0 / 0, a NaN. That happens on flat prices and
    // while the lists are shorter than length_.
    rsi_ = barsSeen_ <= length_ ? 0.0 : (wilder(up_) * 100) / (wilder(down_) + wilder(up_));

    if (newBar)
      rsis_.push(rsi_);
    else
      rsis_.setNewest(rsi_);
    const double price = mids_.at(0);
    const double avg50 = rsis_.average(50);
    const double w = rsis_.weightedAverage(3);
    if (newBar)
      smooth_.push(w);
    else
      smooth_.setNewest(w);
    // Both bands move with the 50-value average: at 58, lower is 60 - 42 / 1.68 = 35 and upper is
    // about 74.5.
    const double lower = 60 - (100 - avg50) / 1.68;
    const double upper = avg50 / 1.68 + 40;
    const double s0 = smooth_.at(0), s1 = smooth_.at(1), s2 = smooth_.at(2), s3 = smooth_.at(3), s4 = smooth_.at(4);
    // The turn lies at s1, one slot behind the newest value. The comparisons are strict, so an
    // equal neighbour or a NaN gives no shape.
    if (s0 > s1 && s2 > s1 && s3 > s2 && s4 > s3) {
      int code = 0;
      // The order decides when several conditions hold. With lower at 35, s1 at 30, the price down
      // from 100 to 95 and the RSI up from 40 to 45, codes 3 and 2 both fit and 3 wins.
      if (s1 < lower + 50 && troughPrice_ > price && rsi_ > troughRsi_)
        code = 3;
      else if (s1 < lower)
        code = 2;
      else if (s1 > lower - 50 && price > troughPrice_ && rsi_ > troughRsi_)
        code = 1;
      // Written after grading, since the conditions above need the previous trough, and written
      // even when the code is 0.
      troughRsi_ = rsi_;
      troughPrice_ = (open + close) * 0.5;
      return code;
    }
    if (s1 > s0 && s1 > s2 && s2 > s3 && s3 > s4) {
      int code = 0;
      // Mirror of the trough. After setLength the remembered peak RSI is 0, which no RSI lies
      // below, so the first peak can only give -2 or 0.
      if (s1 > upper - 50 && price > peakPrice_ && peakRsi_ > rsi_)
        code = -3;
      else if (s1 > upper)
        code = -2;
      else if (s1 < lower + 50 && peakPrice_ > price && peakRsi_ > rsi_)
        code = -1;
      peakRsi_ = rsi_;
      peakPrice_ = (open + close) * 0.5;
      return code;
    }
    return 0;
  }

  double rsi() const { return rsi_; }
  int64_t changeCount() const { return static_cast<int64_t>(up_.size()); }

 private:
  // The first length_ entries give a plain mean; each later one is added and the previous average
  // taken off. Length 2 with changes 2, 0, 3: the mean is 2 / 2 = 1, then the sum is 2 + 3 - 1 = 4
  // and the average 2. A shorter list gives 0.
  double wilder(const std::vector<double>& list) const {
    double sum = 0, avg = 0;
    for (size_t i = 0; i < list.size(); ++i) {
      sum = sum + list[i];
      const int64_t k = static_cast<int64_t>(i);
      if (k == length_ - 1) {
        avg = sum / length_;
      } else if (k > length_ - 1) {
        // Adding the entry first and subtracting the average second fixes the rounding; another
        // order could change the last bits that the tests compare.
        sum = sum - avg;
        avg = sum / length_;
      }
    }
    return avg;
  }

  // Must equal the detector's own default, because the streams start without a setLength call.
  int length_ = 5;
  int barsSeen_ = 0;
  SeriesBuffer mids_{100};
  std::vector<double> up_, down_;
  double rsi_ = 0;
  double troughRsi_ = 0, troughPrice_ = 0, peakRsi_ = 0, peakPrice_ = 0;
  SeriesBuffer rsis_{51};
  SeriesBuffer smooth_{10};
};

using testing::bits;

enum class Prices { Walk, TicksAndZeros, WithNonFinite };

struct StreamCase {
  const char* name;
  uint32_t seed;
  int feeds;
  Prices prices;
  double updateShare;  // feeds that replace the newest bar
  double lengthShare;  // feeds preceded by a length change
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

// All choices and prices come from one seeded generator, so adding, dropping or reordering a draw
// changes the rest of the stream.
class StreamMaker {
 public:
  explicit StreamMaker(const StreamCase& c) : c_(c), random_(c.seed) {}

  bool coin(double p) { return random_.uniform() < p; }
  // The range includes -2, -1 and 0 to exercise the clamp to 1.
  int lengthRequest() { return between(-2, 40); }

  double price() {
    switch (c_.prices) {
      case Prices::Walk: level_ += random_.normal() * 0.7; return level_;
      case Prices::TicksAndZeros: {
        // Few distinct values: many zero changes, flat stretches, signed zeros.
        const int tick = between(-2, 2);
        if (tick == -2) return -0.0;
        if (tick == 2) return 0.0;
        return 100 + 0.25 * tick;
      }
      case Prices::WithNonFinite: {
        // Four of the 401 picks give a special value and leave level_ alone, so the walk resumes
        // where it was.
        const int pick = between(0, 400);
        if (pick == 0) return std::numeric_limits<double>::quiet_NaN();
        if (pick == 1) return std::numeric_limits<double>::infinity();
        if (pick == 2) return -std::numeric_limits<double>::infinity();
        if (pick == 3) return 1e308;
        level_ += random_.normal() * 0.7;
        return level_;
      }
    }
    return 0;
  }

 private:
  // A whole number from low to high, each equally likely.
  int between(int low, int high) { return low + static_cast<int>(random_.uniform() * (high - low + 1)); }

  StreamCase c_;
  testing::Random random_;
  double level_ = 100;
};

class SwingDetectorStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(SwingDetectorStream, RunningAveragesGiveTheFullReplayBits) {
  const StreamCase& c = GetParam();
  StreamMaker make(c);
  SwingDetector detector;
  FullReplayDetector replay;
  int lengthChanges = 0, updates = 0, swings = 0;
  for (int feed = 0; feed < c.feeds; ++feed) {
    if (make.coin(c.lengthShare)) {
      const int n = make.lengthRequest();
      detector.setLength(n);
      replay.setLength(n);
      ++lengthChanges;
    }
    const bool newBar = feed == 0 || !make.coin(c.updateShare);
    updates += newBar ? 0 : 1;
    // Drawn once into named values: both detectors get the same prices, and open is drawn before
    // close, an order that function arguments would not guarantee.
    const double open = make.price();
    const double close = make.price();
    const int code = detector.updateBar(open, close, newBar);
    const int expected = replay.updateBar(open, close, newBar);
    // Comparing bits lets equal NaNs match and tells 0.0 from -0.0, neither of which == does.
    ASSERT_EQ(bits(detector.lastRsi()), bits(replay.rsi()))
        << "feed " << feed << ": " << detector.lastRsi() << " vs " << replay.rsi();
    ASSERT_EQ(code, expected) << "feed " << feed;
    // The bounds on the 50-value sum hold for values of 0 and above, or NaN.
    ASSERT_TRUE(std::isnan(detector.lastRsi()) || !std::signbit(detector.lastRsi())) << "feed " << feed;
    ASSERT_EQ(detector.changeCount(), replay.changeCount()) << "feed " << feed;
    swings += code != 0;
  }
  // The streams exercise what they are meant to.
  EXPECT_GT(lengthChanges, 0);
  EXPECT_EQ(updates > 0, c.updateShare > 0);
  if (c.prices == Prices::Walk) {
    EXPECT_GT(swings, 10);
  }
  EXPECT_TRUE(detector.historyKept());
}

INSTANTIATE_TEST_SUITE_P(LongStreams, SwingDetectorStream,
                         ::testing::Values(StreamCase{"walk", 1, 6000, Prices::Walk, 0.3, 0.002},
                                           StreamCase{"walk_no_updates", 2, 6000, Prices::Walk, 0.0, 0.002},
                                           StreamCase{"walk_mostly_updates", 3, 6000, Prices::Walk, 0.8, 0.004},
                                           StreamCase{"walk_frequent_lengths", 4, 3000, Prices::Walk, 0.3, 0.05},
                                           StreamCase{"ticks_and_zeros", 5, 5000, Prices::TicksAndZeros, 0.3, 0.003},
                                           StreamCase{"non_finite", 6, 5000, Prices::WithNonFinite, 0.3, 0.003}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// Updates straight after the first bar leave the list shorter than the length
// while the warm-up count passes it.
TEST(SwingDetectorStream, UpdatesBeforeTheListFillsMatchTheReplay) {
  SwingDetector detector;
  FullReplayDetector replay;
  for (int feed = 0; feed < 40; ++feed) {
    // Feeds 1 to 30 keep replacing a single change. From feed 5 the warm-up is over but the
    // averages are still 0, so the RSI is NaN until feed 34 brings the fifth change.
    const bool newBar = feed == 0 || feed > 30;
    const double open = 10 + feed % 3, close = 11 - feed % 5;
    ASSERT_EQ(detector.updateBar(open, close, newBar), replay.updateBar(open, close, newBar));
    ASSERT_EQ(bits(detector.lastRsi()), bits(replay.rsi())) << feed;
  }
}

}  // namespace
}  // namespace qvr
