// The vector kernels of the profile against the portable ones, and both against
// the plain walks they stand for, bit for bit: NaNs, infinities, signed zeros,
// values beyond the float range, denormals, bucket distances beyond the int
// range, and every length of tail the vector loops leave.
#include "components/bucket_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "components/price_profile.h"
#include "core/numeric.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

using testing::sameBits;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Values that each take a path of their own somewhere in the kernels.
const double kSpecial[] = {kNan,     -kNan,     kInf,         -kInf,        0.0,           -0.0,
                           4.9e-324, -4.9e-324, FLT_MAX,      -FLT_MAX,     3.4028235e38,  3.4028236e38,
                           3.5e38,   -3.5e38,   1e300,        -1e300,       1.0,           -1.0,
                           0.5,      1e-40,     2147483647.5, 2147483648.0, -2147483648.0, -2147483649.0};

// Draws ordinary values with a special one now and then.
class Values {
 public:
  explicit Values(uint64_t seed, double specialShare = 0.1) : random_(seed), specialShare_(specialShare) {}
  double next(double scale = 100.0) {
    if (random_.uniform() < specialShare_)
      return kSpecial[static_cast<size_t>(random_.uniform() * static_cast<double>(std::size(kSpecial)))];
    return (random_.uniform() - 0.25) * scale;
  }
  int below(int n) { return static_cast<int>(random_.uniform() * n); }

 private:
  testing::Random random_;
  double specialShare_;
};

// The kernel sets to hold against the portable one; the vector set is missing
// on a processor without AVX2, and the tests say so.
const BucketKernels& vectorKernels() {
  const BucketKernels* k = vectorBucketKernels();
  return k ? *k : portableBucketKernels();
}
#define REQUIRE_VECTOR_KERNELS() \
  if (vectorBucketKernels() == nullptr) GTEST_SKIP() << "this processor has no AVX2: only the portable kernels run"

// Equal, or both zero: the kernels that find a largest or lowest value leave
// the sign of a zero open, and their callers never tell the two apart.
bool sameUpToZeroSign(double a, double b) { return sameBits(a, b) || (a == 0.0 && b == 0.0); }

TEST(BucketKernels, ExtremesAreThoseOfTheWalkInOrder) {
  REQUIRE_VECTOR_KERNELS();
  Values v(1, 0.05);
  for (int trial = 0; trial < 4000; ++trial) {
    const int count = v.below(40);
    std::vector<double> low(static_cast<size_t>(count)), high(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      low[i] = v.next();
      high[i] = v.next();
    }
    const double startLow = trial % 7 == 0 ? kNan : v.next();
    const double startHigh = trial % 11 == 0 ? kNan : v.next();
    double wantLow = startLow, wantHigh = startHigh;
    for (int i = 0; i < count; ++i) {
      wantLow = std::min(wantLow, low[i]);
      wantHigh = std::max(wantHigh, high[i]);
    }
    for (const BucketKernels* k : {&portableBucketKernels(), &vectorKernels()}) {
      double gotLow = startLow, gotHigh = startHigh;
      k->extremes(low.data(), high.data(), count, gotLow, gotHigh);
      EXPECT_TRUE(sameUpToZeroSign(gotLow, wantLow)) << trial << ": " << gotLow << " " << wantLow;
      EXPECT_TRUE(sameUpToZeroSign(gotHigh, wantHigh)) << trial << ": " << gotHigh << " " << wantHigh;
    }
  }
}

struct Runs {
  explicit Runs(int n)
      : share(static_cast<size_t>(n), -1.0),
        start(static_cast<size_t>(n), -1),
        last(static_cast<size_t>(n), -1),
        lanes(static_cast<size_t>(n), -1) {}
  BucketRuns view() { return {share.data(), start.data(), last.data(), lanes.data()}; }
  std::vector<double> share;
  std::vector<int32_t> start, last, lanes;
};

TEST(BucketKernels, RunsAreThoseOfRunOf) {
  REQUIRE_VECTOR_KERNELS();
  Values v(2);
  for (int trial = 0; trial < 3000; ++trial) {
    const int count = v.below(14);
    const int N = std::vector<int>{1, 2, 5, 40, 100, 199}[static_cast<size_t>(v.below(6))];
    // Widths from the ordinary to ones that put bars beyond the int range of buckets.
    const double width = trial % 5 == 0 ? 1e-9 : trial % 13 == 0 ? kInf : std::abs(v.next(10.0)) + 1e-3;
    const double lowest = trial % 17 == 0 ? kNan : v.next();
    std::vector<double> low, high, volume;
    for (int i = 0; i < count; ++i) {
      low.push_back(v.next());
      high.push_back(i % 3 == 0 ? low.back() + std::abs(v.next(5.0)) : v.next());
      volume.push_back(v.next(1000.0));
    }
    Runs got(count);
    vectorKernels().workRuns(low.data(), high.data(), volume.data(), count, lowest, width, N, got.view());
    Runs portable(count);
    portableBucketKernels().workRuns(low.data(), high.data(), volume.data(), count, lowest, width, N, portable.view());
    for (int i = 0; i < count; ++i) {
      const BucketRun r = PriceProfile::runOf(low[i], high[i], volume[i], lowest, width, N);
      for (const Runs* runs : {&got, &portable}) {
        EXPECT_TRUE(sameBits(runs->share[i], r.share)) << trial << " " << i;
        EXPECT_EQ(runs->last[i] + runs->start[i], r.begin) << trial << " " << i;
        EXPECT_EQ(runs->last[i] + runs->lanes[i], r.end) << trial << " " << i;
        // Whole groups of four before the last four buckets or fewer, 1 to 4 of them, or none at all.
        EXPECT_TRUE(runs->start[i] <= 0 && runs->start[i] % 4 == 0) << trial << " " << i << " " << runs->start[i];
        EXPECT_TRUE(r.end > r.begin ? runs->lanes[i] >= 1 && runs->lanes[i] <= 4
                                    : runs->lanes[i] == 0 && runs->last[i] == 0 && runs->start[i] == 0);
      }
    }
  }
}

// The same bits, or NaN both: where two NaNs meet in an addition the result
// is whichever the compiler put first, and it puts them either way round even
// within the plain loop (its vector body and its scalar tail differ), and
// differently again without optimisation.
bool sameSum(double a, double b) { return sameBits(a, b) || (std::isnan(a) && std::isnan(b)); }

// Every pair of special values as a bar's low and high, in a window from 0
// with buckets of width 1: the bucket distances are the values themselves, at
// and about the ends of the int range.
TEST(BucketKernels, RunsOfSpecialBarsAreThoseOfRunOf) {
  REQUIRE_VECTOR_KERNELS();
  std::vector<double> low, high, volume;
  for (double l : kSpecial)
    for (double h : kSpecial) {
      low.push_back(l);
      high.push_back(h);
      volume.push_back(h == 1.0 ? kNan : 100.0);
    }
  const int count = static_cast<int>(low.size());
  for (int N : {1, 40, 199}) {
    Runs got(count);
    vectorKernels().workRuns(low.data(), high.data(), volume.data(), count, 0.0, 1.0, N, got.view());
    for (int i = 0; i < count; ++i) {
      const BucketRun r = PriceProfile::runOf(low[i], high[i], volume[i], 0.0, 1.0, N);
      EXPECT_TRUE(sameBits(got.share[i], r.share)) << low[i] << " " << high[i];
      EXPECT_EQ(got.last[i] + got.start[i], r.begin) << low[i] << " " << high[i];
      EXPECT_EQ(got.last[i] + got.lanes[i], r.end) << low[i] << " " << high[i];
    }
  }
}

TEST(BucketKernels, AddRunsAddsInTheWalksOrder) {
  REQUIRE_VECTOR_KERNELS();
  Values v(3, 0.15);
  for (int trial = 0; trial < 2000; ++trial) {
    const int N = 1 + v.below(199);
    const int count = trial == 0 ? 0 : 1 + v.below(30);
    // Room for one run more, so that the runs' last entry is there even for none.
    Runs runs(count + 1);
    std::vector<double> volumes(static_cast<size_t>(count) + 1);
    std::vector<double> plain(static_cast<size_t>(N) + 4, 0.0);
    double plainTotal = 0.0;
    // Run i of the kernels is entry count - 1 - i, read downwards from the last.
    for (int i = count - 1; i >= 0; --i) {
      const int b = v.below(N + 2) - 1;
      const int e = std::clamp(b + v.below(20), 0, N);
      const BucketRun r = e > std::max(b, 0) ? BucketRun{v.next(), std::max(b, 0), e} : BucketRun{};
      volumes[i] = v.next(1000.0);
      const int32_t head = std::max(r.end - r.begin - 1, 0) & ~3;
      runs.share[i] = r.share;
      runs.start[i] = -head;
      runs.last[i] = r.begin + head;
      runs.lanes[i] = r.end - r.begin - head;
      plainTotal += volumes[i];
      for (int j = r.begin; j < r.end; ++j) plain[j] += r.share;
    }
    for (const BucketKernels* k : {&portableBucketKernels(), &vectorKernels()}) {
      std::vector<double> sums(static_cast<size_t>(N) + 4, 0.0);
      const int newest = std::max(count - 1, 0);
      const BucketRuns last{runs.share.data() + newest, runs.start.data() + newest, runs.last.data() + newest,
                            runs.lanes.data() + newest};
      const double total = k->addRuns(sums.data(), last, volumes.data() + newest, count, 0.0);
      EXPECT_TRUE(sameSum(total, plainTotal)) << trial;
      for (int j = 0; j < N + 4; ++j) EXPECT_TRUE(sameSum(sums[j], plain[j])) << trial << " bucket " << j;
    }
  }
}

TEST(BucketKernels, ScalingAndLevelsAreThoseOfThePlainSteps) {
  REQUIRE_VECTOR_KERNELS();
  Values v(4, 0.08);
  for (int trial = 0; trial < 3000; ++trial) {
    const int N = 1 + v.below(200);
    std::vector<double> sums(static_cast<size_t>(N));
    for (double& s : sums) s = trial % 9 == 0 ? 0.0 : trial % 4 == 0 ? std::abs(v.next()) : v.next();
    if (trial % 6 == 0) sums[0] = kNan;
    const double total = trial % 10 == 0 ? -3.0 : trial % 23 == 0 ? kNan : std::abs(v.next(1e4)) + 1.0;
    const double scale = trial % 3 == 0 ? 100.0 : trial % 19 == 0 ? -2.0 : 1.0;

    std::vector<double> want(sums);
    PriceProfile::scaleBuckets(want.data(), want.data(), N, total, scale);
    const double wantLargest = *std::max_element(want.begin(), want.end(), [](double a, double b) { return b > a; });
    std::vector<int> wantLevel(static_cast<size_t>(N) + 7, 0);
    int64_t wantSum = 0;
    const double maxV = wantLargest == 0.0 ? 1.0 : wantLargest;
    for (int i = 0; i < N; ++i) {
      wantLevel[i] = truncateToInt(want[i] / maxV * 100.0);
      wantSum += wantLevel[i];
    }

    for (const BucketKernels* k : {&portableBucketKernels(), &vectorKernels()}) {
      std::vector<double> hist(static_cast<size_t>(N), -7.0);
      EXPECT_TRUE(sameUpToZeroSign(k->scaleBuckets(sums.data(), hist.data(), N, total, scale), wantLargest));
      for (int j = 0; j < N; ++j) EXPECT_TRUE(sameBits(hist[j], want[j])) << trial << " bucket " << j;

      std::vector<int> level(static_cast<size_t>(N) + 7, -9);
      EXPECT_EQ(k->levels(want.data(), N, wantLargest, level.data()), wantSum) << trial;
      EXPECT_EQ(level, wantLevel) << trial;
      if (scale != 1.0) continue;
      std::fill(hist.begin(), hist.end(), -7.0);
      std::fill(level.begin(), level.end(), -9);
      EXPECT_EQ(k->scaledLevels(sums.data(), hist.data(), N, total, level.data()), wantSum) << trial;
      for (int j = 0; j < N; ++j) EXPECT_TRUE(sameBits(hist[j], want[j])) << trial << " bucket " << j;
      EXPECT_EQ(level, wantLevel) << trial;
    }
  }
}

TEST(BucketKernels, ZoneMasksAreThoseOfTheLevels) {
  REQUIRE_VECTOR_KERNELS();
  Values v(5);
  constexpr int kLevels[] = {INT_MIN, -5, 0, 20, 59, 60, 61, 99, 100, 101, INT_MAX};
  for (int trial = 0; trial < 3000; ++trial) {
    const int N = 1 + v.below(200);
    std::vector<int> storage(static_cast<size_t>(N) + 8, 0);
    int* level = storage.data() + 1;
    for (int i = 0; i < N; ++i)
      level[i] = trial % 3 == 0 ? kLevels[v.below(static_cast<int>(std::size(kLevels)))] : v.below(101);
    const int below = trial % 5 == 0 ? INT_MIN : v.below(102);
    uint64_t want[3][4] = {};
    int wantFirst = -1;
    for (int i = 0; i < N; ++i) {
      const uint64_t bit = uint64_t{1} << (i % 64);
      if (i < N - 1 && level[i] >= 60) {
        want[0][i / 64] |= bit;
        if (wantFirst < 0 || level[i] > level[wantFirst]) wantFirst = i;
      }
      if (i >= 1 && level[i] < below && level[i] < level[i - 1]) want[1][i / 64] |= bit;
      if (i >= 1 && level[i] < below && level[i] > level[i - 1]) want[2][i / 64] |= bit;
    }
    for (const BucketKernels* k : {&portableBucketKernels(), &vectorKernels()}) {
      uint64_t got[3][4];
      std::fill(&got[0][0], &got[0][0] + 12, ~uint64_t{0});
      EXPECT_EQ(k->zoneMasks(level, N, below, got[0], got[1], got[2]), wantFirst) << trial;
      for (int m = 0; m < 3; ++m)
        for (int w = 0; w < 4; ++w) EXPECT_EQ(got[m][w], want[m][w]) << trial << " mask " << m << " word " << w;
    }
  }
}

TEST(BucketKernels, TheChosenKernelsAreTheVectorOnesWhereThereAreAny) {
  const BucketKernels* vector = vectorBucketKernels();
  EXPECT_EQ(&bucketKernels(), vector ? vector : &portableBucketKernels());
}

}  // namespace
}  // namespace qvr
