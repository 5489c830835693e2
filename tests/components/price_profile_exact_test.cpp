// The profile's faster steps against their plain recomputations, bit for bit:
// the bucket number without a floor call, and the peak rounds that take their
// candidates from one ordered list instead of a scan per round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "components/price_profile.h"
#include "core/numeric.h"
#include "support/bars.h"

namespace qvr {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::optional<int64_t> plainBucketNumber(double x) {
  const double f = std::floor(x);
  // The test is negated so that NaN, which fails both comparisons, gives no number. The range
  // applies to the floor, not to x: 2147483647.5 floors to 2147483647 and yields 2147483648, which
  // only the 64-bit result can hold.
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return std::nullopt;
  return static_cast<int64_t>(f) + 1;
}

TEST(PriceProfileExact, BucketNumberIsFloorPlusOne) {
  std::vector<double> xs = {kNan,
                            kInf,
                            -kInf,
                            0.0,
                            -0.0,
                            0.5,
                            -0.5,
                            1.0,
                            -1.0,
                            -1.0000000000000002,
                            0.9999999999999999,
                            2147483647.0,
                            2147483647.5,
                            2147483647.9999998,
                            2147483648.0,
                            -2147483648.0,
                            -2147483647.5,
                            -2147483648.0000005,
                            -2147483649.0,
                            1e300,
                            -1e300,
                            4.9e-324,
                            -4.9e-324,
                            99.99999999999999,
                            1e-17 - 1.0};
  testing::Random random(3);
  for (int i = 0; i < 20000; ++i) {
    const double u = random.uniform();
    // The exponents 0 to 39 spread the draws from within ±0.5 to within ±2^38, so some fall beyond
    // the int range and must give no number.
    xs.push_back((u - 0.5) * std::ldexp(1.0, i % 40));
  }
  for (double x : xs) EXPECT_EQ(PriceProfile::bucketNumber(x), plainBucketNumber(x)) << x;
}

// findPeaks with a scan over every bucket in each round.
void plainFindPeaks(const double* hist, int N, std::vector<int>& peaks, std::vector<int>& bounds) {
  constexpr int kPeakMark = 100;
  std::vector<int> level(static_cast<size_t>(N)), zone(static_cast<size_t>(N)), slope(static_cast<size_t>(N));
  int p = 0;
  // The strict comparison keeps the first of equal maxima, and a NaN in a later bucket never wins.
  // A NaN in bucket 0 is never displaced and becomes maxV.
  for (int j = 1; j < N; ++j)
    if (hist[j] > hist[p]) p = j;
  double maxV = hist[p];
  // An all-zero histogram would otherwise divide 0 by 0; this way its levels are 0.
  if (maxV == 0.0) maxV = 1.0;
  // Levels can lie near the ends of the int range, so their sum needs 64 bits.
  int64_t sum = 0;
  for (int i = 0; i < N; ++i) {
    level[i] = truncateToInt(hist[i] / maxV * 100.0);
    sum += level[i];
  }
  const double mean = static_cast<double>(sum) / N;
  for (int i = 1; i < N; ++i) slope[i] = level[i] > level[i - 1] ? 1 : level[i] < level[i - 1] ? -1 : 0;
  // Each round marks at least its own peak, so the candidates run out and the loop ends.
  for (int zoneNumber = 1;; ++zoneNumber) {
    int b = -1;
    // The last bucket is no candidate, and of equal levels the lowest index wins.
    for (int i = 0; i < N - 1; ++i)
      if (zone[i] == 0 && level[i] >= 60 && (b < 0 || level[i] > level[b])) b = i;
    if (b < 0) break;
    // The bucket that ends the left walk joins the zone, even if an earlier round marked it. With
    // levels 100 20 30 100 10 (mean 52), round 1 takes buckets 0 and 1; round 2 starts from bucket
    // 3, stops at the marked bucket 1 and renumbers it, so its zone is 1 to 4.
    int left = b - 1;
    while (left > 0 && zone[left] == 0 && !(slope[left] == -1 && level[left] < mean)) --left;
    // A peak in bucket 0 starts the walk at -1.
    left = std::max(left, 0);
    int right = b + 1;
    while (right < N && zone[right] == 0 && !(slope[right] == 1 && level[right] < mean)) ++right;
    // Unlike the left walk, the bucket that ended this one stays outside the zone.
    --right;
    for (int i = left; i <= right; ++i) zone[i] = zoneNumber;
    // Must follow the fill, which also writes bucket b.
    zone[b] = kPeakMark;
  }
  bounds.push_back(0);
  // A change of zone just after a peak mark is no boundary, because the mark hides the number of
  // the zone around it. The levels above end as zones 100 2 2 100 2: peak 3, bounds 0 and 4.
  for (int i = 1; i < N; ++i) {
    if (zone[i] == kPeakMark)
      peaks.push_back(i);
    else if (zone[i] != zone[i - 1] && zone[i - 1] != kPeakMark)
      bounds.push_back(i);
  }
  bounds.push_back(N - 1);
}

// Histograms of every shape the rounds meet: random levels, many equal peaks,
// plateaus, NaN, infinite and negative buckets, and more than 100 rounds (whose
// zone numbers pass the peak mark).
std::vector<std::vector<double>> histograms() {
  std::vector<std::vector<double>> out;
  testing::Random random(11);
  for (int N : {2, 3, 5, 40, 100, 199, 200})
    for (int shape = 0; shape < 40; ++shape) {
      std::vector<double> h(static_cast<size_t>(N));
      for (int i = 0; i < N; ++i) {
        const double u = random.uniform();
        switch (shape % 5) {
          case 0: h[i] = u; break;                                          // random
          case 1: h[i] = std::floor(u * 5) / 4; break;                      // few levels, many ties
          case 2: h[i] = i % 3 == 0 ? 1.0 : i % 3 == 1 ? 0.0 : 0.2; break;  // a peak every third bucket
          case 3: h[i] = u < 0.05 ? kNan : u < 0.1 ? -u : u; break;         // NaN and negative buckets
          case 4: h[i] = 0.6 + 0.4 * std::floor(u * 3) / 2; break;          // every bucket a candidate
        }
      }
      // With an infinite maximum the finite buckets divide to 0 and the infinite one to NaN.
      if (shape == 7) h[static_cast<size_t>(N) / 2] = kInf;
      // A NaN here becomes the maximum itself, so every quotient is NaN.
      if (shape == 9) h[0] = kNan;
      out.push_back(h);
    }
  return out;
}

TEST(PriceProfileExact, PeakRoundsMatchTheScanPerRound) {
  for (const std::vector<double>& h : histograms()) {
    const int N = static_cast<int>(h.size());
    std::vector<int> wantPeaks, wantBounds;
    plainFindPeaks(h.data(), N, wantPeaks, wantBounds);
    // findPeaks is given no capacity, so the arrays must have room for the largest counts.
    int peaks[PriceProfile::kMaxPeaks];
    int bounds[PriceProfile::kMaxBounds];
    int peakCount = 0, boundCount = 0;
    PriceProfile::findPeaks(h.data(), N, peaks, peakCount, bounds, boundCount);
    EXPECT_EQ(std::vector<int>(peaks, peaks + peakCount), wantPeaks) << "N " << N;
    EXPECT_EQ(std::vector<int>(bounds, bounds + boundCount), wantBounds) << "N " << N;
  }
}

}  // namespace
}  // namespace qvr
