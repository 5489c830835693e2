// The profile that keeps its bars' runs from one new bar to the next, and the
// marks read off its zones, against the plain walk (PriceProfile::accumulate and
// findPeaks' lists), bit for bit, over feeds that move the window's lowest low,
// highest high and width, update the newest bar, store bars without building,
// skip bar numbers, change the bucket count and the window, and carry NaNs,
// signed zeros, zero widths and bars beyond the int range of buckets.
#include "components/rolling_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "components/price_profile.h"
#include "components/profile_map.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

using testing::sameBits;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The kernel sets the profile runs on here: the portable one, and the vector
// one where the processor has it.
std::vector<const BucketKernels*> kernelSets() {
  std::vector<const BucketKernels*> sets{&portableBucketKernels()};
  if (vectorBucketKernels() != nullptr) sets.push_back(vectorBucketKernels());
  return sets;
}

// A feed of bars of one kind, drawn from a seed.
enum class Feed { Walk, Specials, Flat, Far };

class Bars {
 public:
  Bars(uint64_t seed, Feed kind) : random_(seed), kind_(kind) {}

  // The next bar to store: mostly a new one, now and then the newest again,
  // an older number (stored nowhere), or a jump over some numbers.
  BarInput next() {
    const double u = random_.uniform();
    if (u < 0.15 && bar_ > 0) {
      // an update of the newest bar
    } else if (u < 0.17) {
      return make(bar_ - 3);
    } else if (u < 0.19) {
      bar_ += 2 + static_cast<int>(random_.uniform() * (random_.uniform() < 0.1 ? 400 : 6));
    } else {
      ++bar_;
    }
    return make(bar_);
  }

 private:
  BarInput make(int number) {
    price_ += (random_.uniform() - 0.5) * 4.0;
    double low = price_ - random_.uniform();
    double high = price_ + random_.uniform();
    double volume = std::floor(random_.uniform() * 1600);
    const double u = random_.uniform();
    switch (kind_) {
      case Feed::Walk: break;
      case Feed::Specials:
        if (u < 0.03)
          low = kNan;
        else if (u < 0.06)
          high = kNan;
        else if (u < 0.09)
          volume = kNan;
        else if (u < 0.12)
          low = high = 0.0;
        else if (u < 0.15)
          low = high = -0.0;
        else if (u < 0.18)
          volume = -0.0;
        else if (u < 0.21)
          volume = -volume;
        else if (u < 0.24)
          std::swap(low, high);  // high below low
        break;
      case Feed::Flat:  // long stretches of one price: zero widths
        low = high = u < 0.9 ? 50.0 : 50.25;
        break;
      case Feed::Far:  // bars far beyond the window's buckets
        if (u < 0.05)
          high = 1e300;
        else if (u < 0.1)
          low = -1e300;
        else if (u < 0.2)
          low = high = price_ + 1e-7 * u;
        break;
    }
    return {number, 1, number, price_, high, low, price_, volume, 0.0};
  }

  testing::Random random_;
  Feed kind_;
  int bar_ = 0;
  double price_ = 100.0;
};

// The window the owner asks for: a fixed one for a while, then another
// (offsets in either order, reaching past the stored bars and the capacity).
struct Window {
  int N, first, last;
};

Window windowAt(int step, testing::Random& random) {
  constexpr Window kFixed[] = {{40, 0, 60}, {100, 0, 5}, {199, 0, 298}, {2, 3, 1}, {1, 0, 10}, {17, -3, 299}};
  if (step % 97 < 60) return kFixed[(step / 97) % std::size(kFixed)];
  const int N = 1 + static_cast<int>(random.uniform() * 199);
  const int first = static_cast<int>(random.uniform() * 320) - 5;
  const int last = static_cast<int>(random.uniform() * 320) - 5;
  return {N, first, last};
}

// The profile, its window and its levels as the plain walk gives them, against
// the rolling profile's, over every feed.
TEST(RollingProfile, MatchesThePlainWalkBitForBit) {
  for (const BucketKernels* kernels : kernelSets()) {
    for (Feed kind : {Feed::Walk, Feed::Specials, Feed::Flat, Feed::Far}) {
      testing::BarOwner owner;
      RollingProfile rolling(*kernels);
      Bars bars(static_cast<uint64_t>(kind) + 7, kind);
      testing::Random windows(11);
      for (int step = 0; step < 3000; ++step) {
        owner.feed(bars.next());
        const Window w = windowAt(step, windows);
        std::vector<double> want(PriceProfile::kMaxBuckets + 1, -7.0), got(want);
        double wantLow = 0, wantHigh = 0, gotLow = 0, gotHigh = 0;
        PriceProfile::accumulate(owner, want.data(), w.N, w.first, w.last, 1.0, wantLow, wantHigh);
        std::vector<int> wantLevel(PriceProfile::kMaxBuckets + 7, 0), gotLevel(wantLevel);
        const int64_t wantSum = portableBucketKernels().levels(
            want.data(), w.N,
            *std::max_element(want.begin(), want.begin() + w.N, [](double a, double b) { return b > a; }),
            wantLevel.data());
        const int64_t gotSum =
            rolling.accumulate(owner, got.data(), w.N, w.first, w.last, gotLow, gotHigh, gotLevel.data());
        ASSERT_TRUE(sameBits(gotLow, wantLow) && sameBits(gotHigh, wantHigh)) << step;
        for (int j = 0; j <= w.N; ++j) ASSERT_TRUE(sameBits(got[j], want[j])) << step << " bucket " << j;
        ASSERT_EQ(got[w.N + 1], -7.0);
        ASSERT_EQ(gotSum, wantSum) << step;
        ASSERT_EQ(gotLevel, wantLevel) << step;
      }
    }
  }
}

// A lowest low (or highest high) of zero met as +0.0 and -0.0 in one window:
// the walk keeps the first it meets, newest first, which the kernels' lanes
// alone would not.
TEST(RollingProfile, ZeroExtremesOfBothSignsAreThoseOfTheWalk) {
  for (const BucketKernels* kernels : kernelSets()) {
    for (bool lows : {true, false}) {
      testing::BarOwner owner;
      RollingProfile rolling(*kernels);
      for (int bar = 1; bar <= 60; ++bar) {
        // Zeros of either sign behind a newest bar that is no zero.
        const double zero = bar % 3 == 0 ? -0.0 : bar % 3 == 1 ? 0.0 : 2.0;
        const double low = lows ? zero : -1.0 - bar;
        const double high = lows ? 3.0 + bar : -zero;
        owner.feed({bar, 1, bar, low, high, low, high, 10.0, 0.0});
        for (int last = 0; last < bar && last < 40; ++last) {
          double hist[PriceProfile::kMaxBuckets + 1], plain[PriceProfile::kMaxBuckets + 1];
          int level[PriceProfile::kMaxBuckets + 7];
          double gotLow, gotHigh, wantLow, wantHigh;
          rolling.accumulate(owner, hist, 10, 0, last, gotLow, gotHigh, level);
          PriceProfile::accumulate(owner, plain, 10, 0, last, 1.0, wantLow, wantHigh);
          ASSERT_TRUE(sameBits(gotLow, wantLow) && sameBits(gotHigh, wantHigh)) << bar << " " << last;
        }
      }
    }
  }
}

// The marks as the lists of findPeaks give them.
std::vector<double> plainMarks(const double* hist, int N) {
  std::vector<double> marks(PriceProfile::kMaxBuckets, 0.0);
  int peaks[PriceProfile::kMaxPeaks];
  int bounds[PriceProfile::kMaxBounds];
  int peakCount = 0, boundCount = 0;
  PriceProfile::findPeaks(hist, N, peaks, peakCount, bounds, boundCount, portableBucketKernels());
  for (int i = 0; i < peakCount; ++i) marks[peaks[i]] = 2.0;
  for (int i = 0; i < boundCount; ++i) marks[bounds[i]] = 1.0;
  return marks;
}

TEST(ProfileMap, MarksAreThoseOfFindPeaksLists) {
  for (Feed kind : {Feed::Walk, Feed::Specials, Feed::Flat, Feed::Far}) {
    testing::BarOwner owner;
    ProfileMap map;
    Bars bars(static_cast<uint64_t>(kind) + 21, kind);
    testing::Random windows(5);
    for (int step = 0; step < 2000; ++step) {
      owner.feed(bars.next());
      const Window w = windowAt(step, windows);
      map.build(owner, w.N, w.first, w.last);
      std::vector<double> hist(PriceProfile::kMaxBuckets + 1);
      double low, high;
      PriceProfile::accumulate(owner, hist.data(), w.N, w.first, w.last, 1.0, low, high);
      const std::vector<double> want = plainMarks(hist.data(), w.N);
      for (int j = 0; j < w.N; ++j) ASSERT_EQ(map.marks[j], want[j]) << step << " bucket " << j;
    }
  }
}

// Zones of histograms of every shape.
TEST(ProfileMap, MarksOfZonesOfEveryShape) {
  testing::Random random(13);
  for (int N : {2, 3, 7, 40, 64, 65, 128, 199, 200}) {
    for (int shape = 0; shape < 30; ++shape) {
      std::vector<double> h(static_cast<size_t>(N));
      for (int i = 0; i < N; ++i) {
        const double u = random.uniform();
        switch (shape % 5) {
          case 0: h[i] = u; break;
          case 1: h[i] = std::floor(u * 5) / 4; break;
          case 2: h[i] = i % 2 == 0 ? 1.0 : 0.0; break;  // a peak every other bucket
          case 3: h[i] = u < 0.05 ? kNan : u; break;
          case 4: h[i] = 0.6 + 0.4 * std::floor(u * 3) / 2; break;
        }
      }
      for (const BucketKernels* kernels : kernelSets()) {
        std::vector<int> storage(PriceProfile::kMaxBuckets + 8, 0);
        int* level = storage.data() + 1;
        PriceProfile::Zones zones;
        zones.find(
            level, N,
            kernels->levels(h.data(), N,
                            *std::max_element(h.begin(), h.end(), [](double a, double b) { return b > a; }), level),
            *kernels);
        std::vector<double> marks(PriceProfile::kMaxBuckets, 0.0);
        ProfileMap::markZones(zones, N, marks.data());
        EXPECT_EQ(marks, plainMarks(h.data(), N)) << "N " << N << " shape " << shape;
      }
    }
  }
}

// Rounds laid out at random, up to more than 100 of them (whose zone numbers
// pass the peak mark), against the lists' rule applied to every bucket.
TEST(ProfileMap, MarksOfAnyRoundsAreThoseOfTheListsRule) {
  testing::Random random(17);
  for (int trial = 0; trial < 600; ++trial) {
    const int N = 2 + static_cast<int>(random.uniform() * 199);
    PriceProfile::Zones zones;
    zones.rounds =
        trial % 10 == 0 ? 100 + static_cast<int>(random.uniform() * 50) : 1 + static_cast<int>(random.uniform() * 12);
    zones.rounds = std::min(zones.rounds, PriceProfile::kMaxPeaks);
    for (int r = 0; r < zones.rounds; ++r) {
      const int peak = static_cast<int>(random.uniform() * (N - 1));
      const int left = std::max(0, peak - static_cast<int>(random.uniform() * 6));
      const int right = std::min(N - 1, peak + static_cast<int>(random.uniform() * 6));
      zones.round[r] = {left, right, peak};
    }
    int zone[PriceProfile::kMaxBuckets];
    zones.fill(zone, N);
    std::vector<double> want(PriceProfile::kMaxBuckets, 0.0);
    std::vector<int> bounds{0};
    for (int i = 1; i < N; ++i) {
      if (zone[i] == PriceProfile::Zones::kPeakMark)
        want[i] = 2.0;
      else if (zone[i] != zone[i - 1] && zone[i - 1] != PriceProfile::Zones::kPeakMark)
        bounds.push_back(i);
    }
    bounds.push_back(N - 1);
    for (int b : bounds) want[b] = 1.0;
    std::vector<double> marks(PriceProfile::kMaxBuckets, 0.0);
    ProfileMap::markZones(zones, N, marks.data());
    EXPECT_EQ(marks, want) << trial;
  }
}

}  // namespace
}  // namespace qvr
