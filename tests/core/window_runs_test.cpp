// The window statistics read the ring's storage as one or two contiguous runs.
// Each must give the bits of the plain recomputation over at(0), at(1), ..., at(n - 1)
// for every head position and every window, including empty windows, windows of
// the whole capacity and beyond it, and elements that are NaN, infinite or -0.0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/indicator.h"
#include "core/numeric.h"
#include "core/series_buffer.h"
#include "support/bits.h"
#include "support/plain_window.h"

namespace qvr {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// The window as the walk at(n - 1), ..., at(1), at(0) (newest last), for the
// plain recomputations of support/plain_window.h.
template <typename R>
std::vector<double> walk(const R& r, int n) {
  std::vector<double> v;
  // A window of zero or less yields an empty vector. Indexes at or past the capacity go through
  // at() as well, so its wrap and its zeros become part of the expected data.
  for (int k = n - 1; k >= 0; --k) v.push_back(r.at(k));
  return v;
}

// The weight falls from n at k = 0 to 1 at k = n - 1. The terms are added in that order because
// another order could round differently and change the last bits.
double plainWeightedAverage(const std::vector<double>& v, int n) {
  double total = 0;
  for (int k = 0; k < n; ++k) total = total + static_cast<double>(n - k) * testing::element(v, k);
  return total / (productWithNext(n) * 0.5);
}

using testing::bits;

// Every statistic of ring r over the window n, against the walk, bit for bit.
template <typename R>
void expectSameBits(const R& r, int n, const char* what, int pushes) {
  const std::vector<double> v = walk(r, n);
  double mean = 0, deviation = 0;
  r.meanAndDeviation(n, mean, deviation);
  const double plainMean = n > 0 ? testing::windowMean(v, n) : 0.0;
  const double plainDeviation = n > 0 ? testing::windowDeviation(v, n, plainMean) : 0.0;
  const struct {
    const char* name;
    double got, want;
  } results[] = {{"sum", r.sum(n), testing::windowSum(v, n)},
                 {"average", r.average(n), testing::windowMean(v, n)},
                 {"mean", mean, plainMean},
                 {"deviation", deviation, plainDeviation},
                 {"highest", r.highest(n), testing::windowHighest(v, n)},
                 {"lowest", r.lowest(n), testing::windowLowest(v, n)},
                 {"weightedAverage", r.weightedAverage(n), plainWeightedAverage(v, n)}};
  for (const auto& c : results)
    EXPECT_EQ(bits(c.got), bits(c.want)) << c.name << " of " << what << ", capacity " << r.capacity() << ", " << pushes
                                         << " pushes, window " << n << ": " << c.got << " vs " << c.want;
  if (n >= 1) {
    const double fromNewest = r.weightedTotalFrom(r.at(0), n) / r.weightsOf(n);
    EXPECT_EQ(bits(fromNewest), bits(plainWeightedAverage(v, n)))
        << "weightedTotalFrom of " << what << ", capacity " << r.capacity() << ", " << pushes << " pushes, window "
        << n;
  }
}

template <typename R>
std::vector<int> windowsOf(const R& r) {
  // For capacity 3 this gives -1, 0, 1, 2, 2, 3, 4, 5 and 9: empty windows, partial ones, the
  // exact capacity, and windows that run past the wrap. Small capacities repeat some entries,
  // which does no harm.
  const int c = r.capacity();
  return {-1, 0, 1, 2, c - 1, c, c + 1, c + 2, 2 * c + 3};
}

// Each sequence makes a different shortcut visible. A sum seeded with 0.0 turns -0.0 into 0.0,
// opposite infinities add up to NaN, a NaN makes extremes depend on which element seeds the
// search, and 1e16 with 1.0 makes sums depend on the order of addition.
const struct {
  const char* name;
  std::vector<double> values;
} kSequences[] = {
    {"signed zeros", {-0.0, 0.0, -0.0, -0.0, 0.0}},
    {"all -0.0", {-0.0}},
    {"infinities", {1.5, kInf, -2.25, -kInf, 3.0, kInf}},
    {"a NaN", {2.0, std::nan("7"), -1.0, 4.5, 0.5, -3.0, 1e16, 1.0}},
    {"cancelling magnitudes", {1e16, 1.0, -1e16, 1.0, 3.0, -0.0}},
};

TEST(WindowRuns, HeapRingsMatchTheWalkAtEveryHead) {
  for (const auto& seq : kSequences)
    for (int capacity : {1, 2, 3, 7}) {
      SeriesBuffer r(capacity);
      for (int pushes = 0; pushes <= 2 * capacity + 2; ++pushes) {
        // The check comes before the push, so the first round sees a ring that was never written.
        // Going on to 2 * capacity + 2 pushes takes the head round the ring twice.
        for (int n : windowsOf(r)) expectSameBits(r, n, seq.name, pushes);
        r.push(seq.values[static_cast<size_t>(pushes) % seq.values.size()]);
      }
    }
}

TEST(WindowRuns, InlineBarSeriesMatchTheWalkAtEveryHead) {
  for (const auto& seq : kSequences) {
    BarSeries r;
    const int capacity = r.capacity();
    for (int pushes = 0; pushes <= capacity + 3; ++pushes) {
      // Checking every window after every push would be costly at this capacity. While the series
      // fills, each 13th state is sampled; from two pushes before it is full, each state is
      // checked, because there the head wraps.
      if (pushes % 13 == 0 || pushes >= capacity - 2)
        for (int n : windowsOf(r)) expectSameBits(r, n, seq.name, pushes);
      r.push(seq.values[static_cast<size_t>(pushes) % seq.values.size()]);
    }
  }
}

// A mirrored ring of capacity C, pushed and its newest element replaced, against
// the walk at every head; its unrolled newest sums against sum(n).
template <int C>
void expectMirroredRingMatchesTheWalk() {
  for (const auto& seq : kSequences) {
    MirroredSeries<C> r;
    for (int pushes = 0; pushes <= 2 * C + 2; ++pushes) {
      for (int n : windowsOf(r)) expectSameBits(r, n, seq.name, pushes);
      const struct {
        int n;
        double got;
      } sums[] = {{1, r.template newestSum<1>()}, {C, r.template newestSum<C>()}};
      for (const auto& c : sums)
        EXPECT_EQ(bits(c.got), bits(r.sum(c.n))) << "newestSum<" << c.n << "> of " << seq.name << ", capacity " << C;
      const double x = seq.values[static_cast<size_t>(pushes) % seq.values.size()];
      r.push(x);
      if (pushes % 3 == 1) r.setNewest(x * 0.5);  // a NaN stays the one NaN of the sequence
    }
  }
}

TEST(WindowRuns, MirroredRingsMatchTheWalkAtEveryHead) {
  expectMirroredRingMatchesTheWalk<1>();
  expectMirroredRingMatchesTheWalk<2>();
  expectMirroredRingMatchesTheWalk<3>();
  expectMirroredRingMatchesTheWalk<7>();
  expectMirroredRingMatchesTheWalk<50>();
}

TEST(WindowRuns, RepeatedPushesAndNewestReplacementsKeepTheWalk) {
  SeriesBuffer r(5);
  for (double x : {1.0, -0.0, 2.5}) r.push(x);
  r.pushRepeated(std::nan(""), 2);
  // The ring is now full and reads, newest first, -inf, NaN, 2.5, -0.0, 1.0: only the second of
  // the two repeated NaNs was replaced.
  r.setNewest(-kInf);
  for (int n : windowsOf(r)) expectSameBits(r, n, "repeated", 5);
  r.pushRepeated(-0.0, int64_t{1} << 40);
  r.push(4.0);
  // The fill has overwritten all earlier elements, leaving 4.0 followed by four -0.0. The last
  // argument only labels a failure message.
  for (int n : windowsOf(r)) expectSameBits(r, n, "filled", 6);
}

// Two rings walked together give what each gives alone, whether they move
// together (one head) or not (the second ring one push ahead).
TEST(WindowRuns, PairedWalksMatchEachRingAlone) {
  for (const auto& seq : kSequences)
    for (int capacity : {1, 2, 3, 7})
      for (int lead : {0, 1}) {
        SeriesBuffer a(capacity), b(capacity);
        for (int i = 0; i < lead; ++i) b.push(-1.25);
        for (int pushes = 0; pushes <= 2 * capacity + 2; ++pushes) {
          for (int n : windowsOf(a)) {
            double high = 1, low = 1, sumA = 1, sumB = 1;
            a.highestAndLowestOf(b, n, high, low);
            a.sumsWith(b, n, sumA, sumB);
            const struct {
              const char* name;
              double got, want;
            } results[] = {{"highest", high, a.highest(n)},
                           {"lowest", low, b.lowest(n)},
                           {"sum", sumA, a.sum(n)},
                           {"other sum", sumB, b.sum(n)}};
            for (const auto& c : results)
              EXPECT_EQ(bits(c.got), bits(c.want)) << c.name << " of " << seq.name << ", capacity " << capacity
                                                   << ", lead " << lead << ", " << pushes << " pushes, window " << n;
          }
          const double x = seq.values[static_cast<size_t>(pushes) % seq.values.size()];
          a.push(x);
          b.push(-x);
        }
      }
}

TEST(WindowRuns, SlotsNameTheElementsNewestFirst) {
  for (int capacity : {1, 2, 3, 7}) {
    SeriesBuffer r(capacity);
    for (int pushes = 0; pushes <= 2 * capacity + 2; ++pushes) {
      // The values are distinct and never zero, so neither a wrong slot nor an unwritten one can
      // pass for the right element.
      r.push(pushes + 0.5);
      for (int from = 0; from <= capacity; ++from)
        for (int n = 0; n <= capacity; ++n) {
          std::vector<double> got, want;
          // n is the end of the range, not a count: from 1 with n 3 visits at(1) and at(2), and
          // from at or above n visits nothing.
          r.forEachSlot(from, n, [&](int i) { got.push_back(r.slot(i)); });
          for (int k = from; k < n; ++k) want.push_back(r.at(k));
          EXPECT_EQ(got, want) << "capacity " << capacity << ", from " << from << ", n " << n;
        }
    }
  }
}

}  // namespace
}  // namespace qvr
