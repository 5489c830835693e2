#include "components/price_profile.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/numeric.h"

namespace qvr {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// An instance that only stores bars, for the profile to read.
class BarHistory : public Indicator {
 public:
  int calculate(bool) override { return 0; }

  // Stores a new bar; the oldest bar added ends up at the highest offset.
  void add(double low, double high, double volume) {
    setBar({++bars_, 0, 0, low, high, low, high, volume, 0.0}, false);
  }

 private:
  int bars_ = 0;
};

// The histogram of one call, in an array with room for the largest count and
// canaries beyond it.
struct Profile {
  std::array<double, PriceProfile::kMaxBuckets + 8> hist;
  double low = -1, high = -1;

  Profile() { hist.fill(-7.0); }
  Profile(const Indicator& ind, int N, int first, int last, double scale = 1.0) : Profile() {
    PriceProfile::accumulate(ind, hist.data(), N, first, last, scale, low, high);
  }
  std::vector<double> buckets(int N) const { return {hist.begin(), hist.begin() + N + 1}; }
};

// What the caller receives from findPeaks, with the lists sized for the largest counts.
struct Peaks {
  std::array<int, PriceProfile::kMaxPeaks> peaks;
  std::array<int, PriceProfile::kMaxBounds> bounds;
  int peakCount = -1, boundCount = -1;

  Peaks() {
    peaks.fill(-9);
    bounds.fill(-9);
  }
  Peaks(const double* hist, int N) : Peaks() {
    peakCount = 0;
    boundCount = 0;
    PriceProfile::findPeaks(hist, N, peaks.data(), peakCount, bounds.data(), boundCount);
  }
  std::vector<int> peakList() const { return {peaks.begin(), peaks.begin() + peakCount}; }
  std::vector<int> boundList() const { return {bounds.begin(), bounds.begin() + boundCount}; }
};

// ---- accumulate ----

TEST(PriceProfileAccumulate, OneBarFillsBucketsOneToNMinusOne) {
  BarHistory bars;
  bars.add(10.0, 20.0, 50.0);
  const Profile p(bars, 100, 0, 0);
  EXPECT_EQ(p.hist[0], 0.0);
  for (int j = 1; j < 100; ++j) EXPECT_EQ(p.hist[j], 1.0) << j;
  EXPECT_EQ(p.hist[100], 0.0);   // element N is cleared
  EXPECT_EQ(p.hist[101], -7.0);  // nothing beyond it is touched
  EXPECT_EQ(p.low, 10.0);
  EXPECT_EQ(p.high, 20.0);
}

TEST(PriceProfileAccumulate, SpreadsSharesRoundedToFloatAndScalesByTheFullestBucket) {
  // Lowest 0, highest 8, N = 5: width 2, so the bucket numbers are exact.
  BarHistory bars;
  bars.add(5.0, 7.9, 1.0);  // offset 2: buckets 3..4, share 1 / 2
  bars.add(2.0, 3.0, 3.0);  // offset 1: bucket 2 alone, share 3
  bars.add(0.0, 8.0, 9.0);  // offset 0: buckets 1..5 (5 dropped), share 9 / 5
  const Profile p(bars, 5, 0, 2, 3.0);

  const double share = roundToFloat(9.0 / 5.0);
  const double raw[5] = {0.0, share, share + 3.0, share + 0.5, share + 0.5};
  const double total = 9.0 + 3.0 + 1.0;
  double normal[5];
  for (int j = 0; j < 5; ++j) normal[j] = roundToFloat(raw[j] / total);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(p.hist[j], (3.0 * normal[j]) / normal[2]) << j;
  EXPECT_EQ(p.hist[2], 3.0);
  EXPECT_EQ(p.hist[5], 0.0);
  EXPECT_EQ(p.low, 0.0);
  EXPECT_EQ(p.high, 8.0);
  // Both float round trips are visible in the result: without the one of the
  // share, buckets 1, 3 and 4 would differ.
  const double unroundedShare = 9.0 / 5.0;
  EXPECT_NE(p.hist[1], (3.0 * roundToFloat(unroundedShare / total)) / roundToFloat((unroundedShare + 3.0) / total));
  EXPECT_NE(p.hist[3],
            (3.0 * roundToFloat((unroundedShare + 0.5) / total)) / roundToFloat((unroundedShare + 3.0) / total));
}

TEST(PriceProfileAccumulate, OffsetOrderDoesNotMatter) {
  BarHistory bars;
  for (int i = 0; i < 30; ++i) bars.add(100.0 + i % 7, 104.0 + i % 5 + i * 0.25, 10.0 + i);
  for (auto [first, last] : {std::pair{5, 2}, std::pair{20, 5}, std::pair{298, 0}}) {
    const Profile swapped(bars, 50, first, last);
    const Profile ordered(bars, 50, last, first);
    EXPECT_EQ(swapped.buckets(50), ordered.buckets(50)) << first << " " << last;
    EXPECT_EQ(swapped.low, ordered.low);
    EXPECT_EQ(swapped.high, ordered.high);
  }
  // The windows do differ from each other: a swap that lost an end would show.
  EXPECT_NE(Profile(bars, 50, 20, 5).buckets(50), Profile(bars, 50, 20, 6).buckets(50));
}

TEST(PriceProfileAccumulate, LastOffsetIsCutAt298AndFirstRaisedToZero) {
  BarHistory bars;
  bars.add(1.0, 1000.0, 1e6);  // offset 299: outside every window
  for (int i = 0; i < 299; ++i) bars.add(50.0 + i % 3, 60.0 + i % 4, 5.0);
  const Profile cut(bars, 100, 0, 298);
  EXPECT_EQ(cut.high, 63.0);
  EXPECT_EQ(cut.low, 50.0);
  for (int last : {299, 300, 5000, std::numeric_limits<int>::max()}) {
    const Profile p(bars, 100, 0, last);
    EXPECT_EQ(p.buckets(100), cut.buckets(100)) << last;
    EXPECT_EQ(p.high, cut.high) << last;
  }
  const Profile fromZero(bars, 100, 0, 7);
  for (int first : {-3, -1000, std::numeric_limits<int>::min()})
    EXPECT_EQ(Profile(bars, 100, first, 7).buckets(100), fromZero.buckets(100)) << first;
}

TEST(PriceProfileAccumulate, WindowsThatHoldNoStoredBar) {
  BarHistory bars;
  bars.add(7.0, 9.0, 3.0);  // offset 299
  for (int i = 0; i < 298; ++i) bars.add(20.0, 30.0, 4.0);
  bars.add(500.0, 600.0, 8.0);  // the newest bar, which at(300) would wrap onto
  const std::vector<double> zeros(101, 0.0);

  // Both ends 299 or more back: nothing is visited; the low and high of offset 299 ...
  const Profile at299(bars, 100, 299, 350);
  EXPECT_EQ(at299.buckets(100), zeros);
  EXPECT_EQ(at299.low, 7.0);
  EXPECT_EQ(at299.high, 9.0);
  // ... and 0.0 from offset 300 on, where no bar is stored.
  for (auto [first, last] : {std::pair{300, 300}, std::pair{310, 400},
                             std::pair{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}}) {
    const Profile p(bars, 100, first, last);
    EXPECT_EQ(p.buckets(100), zeros) << first;
    EXPECT_EQ(p.low, 0.0) << first;
    EXPECT_EQ(p.high, 0.0) << first;
  }
}

TEST(PriceProfileAccumulate, SinglePriceGoesToBucketOne) {
  BarHistory bars;
  for (int i = 0; i < 4; ++i) bars.add(42.5, 42.5, 1.0 + i);
  const Profile p(bars, 20, 0, 3, 100.0);
  for (int j = 0; j <= 20; ++j) EXPECT_EQ(p.hist[j], j == 1 ? 100.0 : 0.0) << j;
}

TEST(PriceProfileAccumulate, ZeroVolumeGivesAnAllZeroHistogram) {
  BarHistory bars;
  for (int i = 0; i < 5; ++i) bars.add(10.0 + i, 12.0 + i, 0.0);
  const Profile p(bars, 30, 0, 4, 100.0);
  EXPECT_EQ(p.buckets(30), std::vector<double>(31, 0.0));
  EXPECT_EQ(p.low, 10.0);
  EXPECT_EQ(p.high, 16.0);
}

TEST(PriceProfileAccumulate, OffsetsBeyondTheStoredBarsReadZero) {
  BarHistory bars;
  bars.add(10.0, 11.0, 1.0);
  const Profile p(bars, 12, 0, 1);  // offset 1 never written: low 0, high 0, volume 0
  EXPECT_EQ(p.low, 0.0);
  EXPECT_EQ(p.high, 11.0);
  // Width 1: the bar covers buckets floor(10) + 1 .. floor(11) + 1.
  for (int j = 0; j < 12; ++j) EXPECT_EQ(p.hist[j], j == 11 ? 1.0 : 0.0) << j;
}

TEST(PriceProfileAccumulate, BarWithHighBelowLowAddsNothingButItsVolumeCounts) {
  BarHistory bars;
  bars.add(0.0, 10.0, 1.0);   // N = 11, width 1: buckets 1..10
  bars.add(6.0, 4.0, 100.0);  // buckets 7..5: an empty range
  const Profile p(bars, 11, 0, 1);
  for (int j = 1; j < 11; ++j) EXPECT_EQ(p.hist[j], 1.0) << j;
  EXPECT_EQ(p.hist[0], 0.0);

  // An infinite volume on such a bar still enters the total: every bucket / inf is 0.
  bars.add(6.0, 4.0, kInf);
  const Profile q(bars, 11, 0, 2);
  EXPECT_EQ(q.buckets(11), std::vector<double>(12, 0.0));
}

TEST(PriceProfileAccumulate, WindowWithEveryHighBelowEveryLowKeepsTheArithmetic) {
  // Lowest 10, highest 2, N = 11: width -0.8. The newest bar spans buckets
  // 1..13 with no volume; the older one floor(-2.5) + 1 = -2 .. floor(10) + 1 = 11,
  // 14 buckets, so a share of 1 reaches buckets 0..10.
  BarHistory bars;
  bars.add(12.0, 2.0, 14.0);
  bars.add(10.0, 0.0, 0.0);
  const Profile p(bars, 11, 0, 1);
  EXPECT_EQ(p.low, 10.0);
  EXPECT_EQ(p.high, 2.0);
  std::vector<double> expected(12, 1.0);
  expected[11] = 0.0;
  EXPECT_EQ(p.buckets(11), expected);
}

TEST(PriceProfileAccumulate, OneBucketFormsNoRange) {
  BarHistory bars;
  bars.add(1.0, 2.0, 5.0);
  bars.add(1.5, 1.5, 5.0);
  for (int last : {0, 1}) {
    const Profile p(bars, 1, 0, last);
    EXPECT_EQ(p.hist[0], 0.0);
    EXPECT_EQ(p.hist[1], 0.0);
    EXPECT_EQ(p.hist[2], -7.0);
  }
}

TEST(PriceProfileAccumulate, NonPositiveCountsTouchOnlyWhatTheyClear) {
  BarHistory bars;
  bars.add(1.0, 2.0, 5.0);
  const Profile zero(bars, 0, 0, 0);
  EXPECT_EQ(zero.hist[0], 0.0);
  EXPECT_EQ(zero.hist[1], -7.0);
  const Profile negative(bars, -4, 0, 0);
  EXPECT_EQ(negative.hist[0], -7.0);
  EXPECT_EQ(negative.low, 1.0);
  EXPECT_EQ(negative.high, 2.0);
}

// Bars the host may send with NaN, infinite or enormous values: every conversion
// stays defined, nothing is written beyond element N and the ordinary bars keep
// their buckets.
TEST(PriceProfileAccumulate, HostileBarsStayInsideTheHistogram) {
  struct Case {
    const char* name;
    double low, high, volume;
  } cases[] = {
      {"NaN low", kNan, 3.0, 4.0},
      {"NaN high", 1.0, kNan, 4.0},
      {"both NaN", kNan, kNan, 4.0},
      {"low far above every high", 1e300, 2.0, 4.0},
      {"high far below every low", 2.0, -1e300, 4.0},
      {"inverted by 1e300", 1e300, -1e300, 4.0},
  };
  for (const Case& c : cases) {
    // Newest bar: low 0, high 6, volume 4; N = 4 gives width 2 and one share of 1.0
    // in buckets 1..3. The hostile bar lies one offset back.
    BarHistory bars;
    bars.add(c.low, c.high, c.volume);
    bars.add(0.0, 6.0, 4.0);
    const Profile p(bars, 4, 0, 1);
    EXPECT_EQ(p.low, 0.0) << c.name;
    EXPECT_EQ(p.high, 6.0) << c.name;
    EXPECT_EQ(p.buckets(4), (std::vector<double>{0.0, 1.0, 1.0, 1.0, 0.0})) << c.name;
    EXPECT_EQ(p.hist[5], -7.0) << c.name;
  }
}

TEST(PriceProfileAccumulate, HostileWindowsGiveDefinedResults) {
  struct Case {
    const char* name;
    std::vector<std::array<double, 3>> bars;  // low, high, volume; oldest first
    bool allNan;                              // every bucket NaN (a NaN total or bucket width)
  } cases[] = {
      {"NaN volume", {{1.0, 2.0, kNan}, {1.5, 3.0, 1.0}}, true},
      {"infinite volumes of both signs", {{1.0, 2.0, kInf}, {1.5, 3.0, -kInf}}, true},
      {"infinite prices", {{-kInf, kInf, 1.0}, {1.0, 2.0, 1.0}}, false},
      {"prices at the edge of the double range", {{-1.7e308, 1.7e308, 1.0}, {1e308, 1e308, 1.0}}, false},
      {"newest bar all NaN", {{1.0, 2.0, 1.0}, {kNan, kNan, kNan}}, true},
      {"prices of 1e300", {{1e300, 1e300, 1.0}, {-1e300, 2e300, 2.0}}, false},
  };
  for (const Case& c : cases) {
    BarHistory bars;
    for (const auto& b : c.bars) bars.add(b[0], b[1], b[2]);
    for (int N : {1, 2, 10, 199}) {
      const Profile p(bars, N, 0, 298);
      EXPECT_EQ(p.hist[N], 0.0) << c.name << " N=" << N;
      EXPECT_EQ(p.hist[N + 1], -7.0) << c.name << " N=" << N;
      for (int j = 0; j < N; ++j) {
        if (!c.allNan) {
          EXPECT_TRUE(p.hist[j] >= 0.0 && p.hist[j] <= 1.0) << c.name << " N=" << N << " j=" << j;
        } else if (N > 1) {
          EXPECT_TRUE(std::isnan(p.hist[j])) << c.name << " N=" << N << " j=" << j;
        }
      }
    }
  }
}

TEST(PriceProfileAccumulate, PricesOf1e300KeepOrdinaryBuckets) {
  // Lowest -1e300, highest 1e300, N = 3: width 1e300; the bars land by their distance.
  BarHistory bars;
  bars.add(-1e300, 1e300, 3.0);  // buckets 1..3 (3 dropped), share 1
  bars.add(0.0, 0.0, 2.0);       // bucket 2
  const Profile p(bars, 3, 0, 1);
  const double share = roundToFloat(3.0 / 3.0);
  const double normal1 = roundToFloat(share / 5.0), normal2 = roundToFloat((share + 2.0) / 5.0);
  EXPECT_EQ(p.buckets(3), (std::vector<double>{0.0, normal1 / normal2, 1.0, 0.0}));
}

// ---- valueArea ----

struct ValueArea {
  double upper = -1, peak = -1, lower = -1;
  ValueArea(const std::vector<double>& hist, double low, double high) {
    PriceProfile::valueArea(hist.data(), static_cast<int>(hist.size()), low, high, upper, peak, lower);
  }
};

TEST(PriceProfileValueArea, ScansStopAtOrBelowHalf) {
  struct Case {
    const char* name;
    std::vector<double> hist;
    int upper, peak, lower;  // bucket numbers; prices are low + number * (high - low) / N
  } cases[] = {
      {"half exactly ends both scans", {0, 10, 50, 60, 100, 70, 50, 51, 20, 0}, 6, 4, 2},
      {"first maximum wins", {0, 10, 100, 80, 20, 0, 100, 0, 0, 0}, 4, 2, 1},
      {"peak in bucket 1", {0, 100, 90, 10, 0, 0, 0, 0, 0, 0}, 3, 1, 1},
      {"peak in bucket 0", {100, 90, 10, 0, 0, 0, 0, 0, 0, 0}, 2, 0, 1},
      {"peak in the last bucket", {0, 0, 0, 0, 0, 0, 0, 10, 60, 100}, 10, 9, 7},
      {"upper scan runs off the top", {0, 0, 0, 0, 0, 0, 20, 100, 90, 80}, 10, 7, 6},
      {"scale 1.0: only empty buckets end the scans", {0, 0.3, 0.2, 1.0, 0.5, 1e-4, 0, 0.9, 0, 0}, 6, 3, 1},
      {"equal maxima from bucket 0", {100, 100, 100, 100, 100, 0, 0, 0, 0, 0}, 5, 0, 1},
  };
  for (const Case& c : cases) {
    const ValueArea v(c.hist, 100.0, 200.0);  // N = 10: step 10, exact
    EXPECT_EQ(v.upper, 100.0 + c.upper * 10.0) << c.name;
    EXPECT_EQ(v.peak, 100.0 + c.peak * 10.0) << c.name;
    EXPECT_EQ(v.lower, 100.0 + c.lower * 10.0) << c.name;
  }
}

TEST(PriceProfileValueArea, UsesNStepsFromLow) {
  const ValueArea v({0, 100, 0}, 1.0, 2.0);
  const double step = (2.0 - 1.0) / 3;
  EXPECT_EQ(v.upper, 1.0 + 2 * step);
  EXPECT_EQ(v.peak, 1.0 + 1 * step);
  EXPECT_EQ(v.lower, 1.0 + 1 * step);
}

TEST(PriceProfileValueArea, NaNBucketsEndTheScans) {
  const ValueArea v({0, 50, kNan, 100, kNan, 80, 0}, 0.0, 70.0);
  EXPECT_EQ(v.peak, 30.0);
  EXPECT_EQ(v.lower, 20.0);
  EXPECT_EQ(v.upper, 40.0);
}

TEST(PriceProfileValueArea, NoBucketsReadsNothing) {
  double upper = -1, peak = -1, lower = -1;
  PriceProfile::valueArea(nullptr, 0, 10.0, 20.0, upper, peak, lower);
  EXPECT_EQ(lower, kInf);          // lower index 1, infinite step
  EXPECT_TRUE(std::isnan(upper));  // upper index 0 times an infinite step
  EXPECT_TRUE(std::isnan(peak));
}

// ---- findPeaks ----

TEST(PriceProfileFindPeaks, CountsOutsideTwoTo200WriteNothing) {
  std::array<double, 210> hist{};
  hist.fill(0.5);
  hist[3] = 1.0;
  for (int N : {-5, 0, 1, 201, 1000}) {
    Peaks p;
    PriceProfile::findPeaks(hist.data(), N, p.peaks.data(), p.peakCount, p.bounds.data(), p.boundCount);
    EXPECT_EQ(p.peakCount, -1) << N;
    EXPECT_EQ(p.boundCount, -1) << N;
    EXPECT_EQ(p.peaks[0], -9) << N;
    EXPECT_EQ(p.bounds[0], -9) << N;
  }
}

TEST(PriceProfileFindPeaks, ZonesAndBoundaries) {
  struct Case {
    const char* name;
    std::vector<double> hist;
    std::vector<int> peaks, bounds;
  } cases[] = {
      // One bar over buckets 1..99: the first of the equal peaks, one zone over all.
      {"flat profile",
       [] {
         std::vector<double> h(100, 1.0);
         h[0] = 0.0;
         return h;
       }(),
       {1},
       {0, 99}},
      // 59.9 is truncated to 59: below the candidate level.
      {"only the last bucket reaches 60", {0.1, 0.2, 0.5, 0.3, 0.599, 1.0}, {}, {0, 5}},
      {"all zero", std::vector<double>(50, 0.0), {}, {0, 49}},
      // Levels 0 100 0 0 100 0 0, mean 28.6: bucket 1 comes first and its zone
      // runs to the top, taking bucket 4 with it.
      {"equal peaks: the lower one first", {0, 1, 0, 0, 1, 0, 0}, {1}, {0, 6}},
      // The higher peak first: its zone stops at the valley (2); then bucket 1's
      // zone stops at that mark.
      {"higher peak first", {0, 0.8, 0, 0, 1, 0, 0}, {1, 4}, {0, 6}},
      // Levels 0 100 0 20 100 0, mean 36.7: bucket 1's zone stops before the rise
      // at 3 (below the mean); bucket 4's zone reaches down to the mark at 2.
      {"zone meets an earlier one", {0, 1, 0, 0.2, 1, 0}, {1, 4}, {0, 5}},
      // Levels 0 100 0 0 10 90 0, mean 28.6: bucket 1's zone ends at the flat
      // bucket 3 before the rise at 4; bucket 5's left walk stops at that mark
      // although bucket 2 below it would also end a walk.
      {"left walk stops at a marked bucket", {0, 1, 0, 0, 0.1, 0.9, 0}, {1, 5}, {0, 3, 6}},
      // Levels 10 80 47 100 0, mean 47.4: the fall to 47 lies below the mean (it
      // would not below a mean truncated to 47), so bucket 3's zone starts at 2
      // and bucket 1 gets a zone of its own.
      {"mean is not truncated", {10, 80, 47, 100, 0}, {1, 3}, {0, 4}},
      // Levels 10 80 48 100 2, mean 48: a fall to exactly the mean does not end
      // the walk, so bucket 3's zone takes bucket 1 in.
      {"fall to the mean itself", {10, 80, 48, 100, 2}, {3}, {0, 4}},
      // Levels 0 100 0 40 100 0, mean 40: a rise to exactly the mean does not end
      // bucket 1's right walk, so its zone takes bucket 4 in.
      {"rise to the mean itself", {0, 1, 0, 0.4, 1, 0}, {1}, {0, 5}},
      {"level 60 is a candidate", {0, 0.6, 0, 0, 1}, {1}, {0, 4}},
      // Levels 0 100 0 20, mean 30: bucket 1's zone ends at 2, so the unmarked
      // last bucket is a boundary of its own and is then appended once more.
      {"last bucket listed twice", {0, 1, 0, 0.2}, {1}, {0, 3, 3}},
      // Bucket 0 as a peak is marked but never listed.
      {"peak in bucket 0", {1, 0, 0.2, 0, 0}, {}, {0, 2, 4}},
      {"two buckets", {0, 1}, {}, {0, 1}},
      {"two buckets, first full", {1, 0.5}, {}, {0, 1}},
      // A NaN bucket's level (INT_MIN) is below any mean: falling to it ends the
      // left walk of bucket 5's zone, and bucket 1's zone stops at that mark.
      {"NaN bucket", {0, 0.9, 0, kNan, 0, 1, 0}, {1, 5}, {0, 3, 6}},
  };
  for (const Case& c : cases) {
    const Peaks p(c.hist.data(), static_cast<int>(c.hist.size()));
    EXPECT_EQ(p.peakList(), c.peaks) << c.name;
    EXPECT_EQ(p.boundList(), c.bounds) << c.name;
  }
}

// Levels built from repeating units whose zones can be worked out by hand (mean
// about 33.5, so 5, 10 and 20 lie below it):
// - 27 units 5 100 0 10 at 4u: a zone [4u, 4u + 2] about the peak 4u + 1 (its
//   right walk stops at the rise 4u + 3, its left walk at the fall 4u), leaving
//   4u + 3 unmarked: boundaries at 4u + 3 and 4u + 4;
// - 28 units 100 0 20 from c = 108: each peak's zone reaches down to the mark
//   below it and up to c + 3v + 1, so no boundary inside; the first takes bucket
//   106 and with it the boundary of 107;
// - a last bucket 0 (193), after the unmarked 192.
TEST(PriceProfileFindPeaks, ReportsMoreThan52PeaksAndBoundaries) {
  std::vector<double> hist;
  std::vector<int> peaks, bounds = {0};
  for (int u = 0; u < 27; ++u) {
    hist.insert(hist.end(), {5, 100, 0, 10});
    peaks.push_back(4 * u + 1);
    if (u < 26) bounds.insert(bounds.end(), {4 * u + 3, 4 * u + 4});
  }
  const int c = static_cast<int>(hist.size());
  for (int v = 0; v < 28; ++v) {
    hist.insert(hist.end(), {100, 0, 20});
    peaks.push_back(c + 3 * v);
  }
  bounds.push_back(c + 3 * 28 - 1);
  hist.push_back(0);
  const int N = static_cast<int>(hist.size());
  bounds.push_back(N - 1);
  ASSERT_EQ(N, 193);
  ASSERT_GT(peaks.size(), 52u);
  ASSERT_GT(bounds.size(), 52u);

  const Peaks p(hist.data(), N);
  EXPECT_EQ(p.peakList(), peaks);
  EXPECT_EQ(p.boundList(), bounds);
}

TEST(PriceProfileFindPeaks, ManyPeaksAtTheLargestCount) {
  // Units 100 0 20 over 200 buckets: a peak every third bucket, bucket 0 unlisted.
  std::vector<double> hist;
  for (int i = 0; i < 200; ++i) hist.push_back(i % 3 == 0 ? 100.0 : i % 3 == 1 ? 0.0 : 20.0);
  std::vector<int> peaks;
  for (int b = 3; b <= 198; b += 3) peaks.push_back(b);  // 198, the last candidate, too
  const Peaks p(hist.data(), 200);
  EXPECT_EQ(p.peakList(), peaks);
  EXPECT_EQ(p.peakCount, 66);
  // Every zone starts right after a peak, so no boundary lies inside.
  EXPECT_EQ(p.boundList(), (std::vector<int>{0, 199}));
}

}  // namespace
}  // namespace qvr
