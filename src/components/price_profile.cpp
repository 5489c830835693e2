#include "components/price_profile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/numeric.h"

namespace qvr {
namespace {

// Index of the first largest of hist[0..N-1] (later elements win only when
// strictly greater); 0 when N <= 0.
int firstMaximum(const double* hist, int N) {
  int p = 0;
  for (int j = 1; j < N; ++j)
    if (hist[j] > hist[p]) p = j;
  return p;
}

// A set of buckets 0..kMaxBuckets, one bit each.
struct BucketSet {
  static constexpr int kWords = (PriceProfile::kMaxBuckets + 64) / 64;
  uint64_t word[kWords] = {};

  void add(int i) { word[i >> 6] |= uint64_t{1} << (i & 63); }
  void addRange(int from, int to) {  // from..to, from <= to
    for (int w = from >> 6; w <= to >> 6; ++w) {
      const int lo = std::max(from - 64 * w, 0);
      const int hi = std::min(to - 64 * w, 63);
      word[w] |= (~uint64_t{0} >> (63 - hi)) & (~uint64_t{0} << lo);
    }
  }
  // The highest member in 1..below - 1, or 0 when there is none.
  int highestBelow(int below) const {
    for (int w = (below - 1) >> 6; w >= 0 && below > 1; --w) {
      uint64_t bits = word[w];
      if (64 * w + 63 >= below) bits &= (uint64_t{1} << (below - 64 * w)) - 1;
      if (w == 0) bits &= ~uint64_t{1};
      if (bits != 0) return 64 * w + 63 - std::countl_zero(bits);
    }
    return 0;
  }
  // The lowest member from from on; one must exist.
  int lowestFrom(int from) const {
    for (int w = from >> 6;; ++w) {
      uint64_t bits = word[w];
      if (64 * w < from) bits &= ~uint64_t{0} << (from - 64 * w);
      if (bits != 0) return 64 * w + std::countr_zero(bits);
    }
  }
};

// w with the width of its buckets.
PriceProfile::Window withWidth(PriceProfile::Window w, int N) {
  w.width = (w.highest - w.lowest) / (static_cast<double>(N) - 1.0);
  if (w.width == 0.0) w.width = 1.0;
  return w;
}

}  // namespace

std::optional<int64_t> PriceProfile::bucketNumber(double x) {
  if (!(x >= -2147483648.0 && x < 2147483648.0)) return std::nullopt;
  const int64_t truncated = static_cast<int64_t>(x);
  return truncated - (static_cast<double>(truncated) > x ? 1 : 0) + 1;
}

PriceProfile::Window PriceProfile::window(const Indicator& ind, int N, int first, int last,
                                          const BucketKernels* kernels) {
  Window w;
  if (first > last) std::swap(first, last);
  const int capacity = ind.lowSeries.capacity();
  w.last = last >= capacity - 1 ? capacity - 2 : last;
  w.k0 = std::max(first, 0);

  // A window starting 300 or more bars back names no stored bar: its low and high
  // read 0.0, as a slot that was never written does (the series would otherwise
  // wrap at(300) onto the newest bar).
  w.lowest = w.k0 < capacity ? ind.lowSeries.at(w.k0) : 0.0;
  w.highest = w.k0 < capacity ? ind.highSeries.at(w.k0) : 0.0;
  if (w.k0 >= w.last) return withWidth(w, N);
  // Offsets k0..last lie below the capacity. The price and volume series move
  // together, so the low series' slots are those of all three.
  const auto walk = [&] {
    ind.lowSeries.forEachSlot(w.k0 + 1, w.last + 1, [&](int i) {
      w.lowest = std::min(w.lowest, ind.lowSeries.slot(i));
      w.highest = std::max(w.highest, ind.highSeries.slot(i));
    });
  };
  if (kernels == nullptr) {
    walk();
    return withWidth(w, N);
  }
  const double startLow = w.lowest;
  const double startHigh = w.highest;
  ind.lowSeries.forEachSlotRun(w.k0 + 1, w.last + 1, [&](int i, int count) {
    const int from = i - count + 1;
    kernels->extremes(ind.lowSeries.slots() + from, ind.highSeries.slots() + from, count, w.lowest, w.highest);
  });
  // Only the sign of a zero depends on the order: for it, walk in order.
  if (w.lowest == 0.0 || w.highest == 0.0) {
    w.lowest = startLow;
    w.highest = startHigh;
    walk();
  }
  return withWidth(w, N);
}

BucketRun PriceProfile::runOf(double low, double high, double volume, double lowest, double width, int N) {
  const std::optional<int64_t> lo = bucketNumber((low - lowest) / width);
  const std::optional<int64_t> hi = bucketNumber((high - lowest) / width);
  if (!lo || !hi) return {};
  const double share = roundToFloat(volume / static_cast<double>(*hi - *lo + 1));
  const int64_t begin = std::max<int64_t>(*lo, 0);
  const int64_t end = std::min<int64_t>(*hi, static_cast<int64_t>(N) - 1) + 1;
  if (end <= begin) return {};
  return {share, static_cast<int32_t>(begin), static_cast<int32_t>(end)};
}

// Flattened: the steps above are called from elsewhere too, and this, the
// path of the keys with small profiles, keeps them inline.
[[gnu::flatten]] void PriceProfile::accumulate(const Indicator& ind, double* hist, int N, int first, int last,
                                               double scale, double& lowOut, double& highOut) {
  if (N >= 0) std::fill_n(hist, static_cast<int64_t>(N) + 1, 0.0);
  const Window w = window(ind, N, first, last);

  double total = 0.0;
  if (w.k0 <= w.last) {
    ind.lowSeries.forEachSlot(w.k0, w.last + 1, [&](int i) {
      const double v = ind.volumeSeries.slot(i);
      total += v;
      const BucketRun r = runOf(ind.lowSeries.slot(i), ind.highSeries.slot(i), v, w.lowest, w.width, N);
      for (int j = r.begin; j < r.end; ++j) hist[j] += r.share;
    });
  }
  if (total == 0.0) total = 1.0;  // also when no offset was visited
  scaleBuckets(hist, hist, N, total, scale);

  lowOut = w.lowest;
  highOut = w.highest;
}

void PriceProfile::scaleBuckets(const double* sums, double* hist, int N, double total, double scale) {
  double largest = 0.0;
  if (N > 0) {
    hist[0] = roundToFloat(sums[0] / total);
    largest = hist[0];
  }
  for (int j = 1; j < N; ++j) {
    hist[j] = roundToFloat(sums[j] / total);
    largest = hist[j] > largest ? hist[j] : largest;
  }
  if (largest == 0.0) largest = 1.0;
  for (int j = 0; j < N; ++j) hist[j] = (scale * hist[j]) / largest;
}

void PriceProfile::valueArea(const double* hist, int N, double low, double high, double& upperOut, double& peakOut,
                             double& lowerOut) {
  const int p = firstMaximum(hist, N);
  const double m = N > 0 ? hist[p] : 0.0;
  const double half = std::floor(m * 0.5);

  int j = p - 1;
  while (j > 0 && hist[j] > half) --j;
  const int lowerIdx = std::max(j, 1);

  j = p + 1;
  while (j < N && hist[j] > half) ++j;
  const int upperIdx = std::min(j, N);

  const double step = (high - low) / N;
  upperOut = low + upperIdx * step;
  peakOut = low + p * step;
  lowerOut = low + lowerIdx * step;
}

void PriceProfile::Zones::find(const int* level, int N, int64_t levelSum, const BucketKernels& kernels) {
  // Levels are 0..100 for a real histogram; the sum is 64-bit so that NaN
  // buckets (level INT_MIN) cannot overflow it. An int lies below the mean
  // exactly when it lies below the mean's ceiling, which is an int as the mean
  // lies between the lowest and the highest level.
  const double mean = static_cast<double>(levelSum) / N;
  // A walk to the left stops at a zoned bucket or one whose level falls into it
  // and lies below the mean; a walk to the right likewise at a rise. The
  // element after the last bucket counts as zoned, so a walk to the right stops
  // there as it stops at any zone.
  BucketSet candidates, zoned, stopLeft, stopRight;
  int b =
      kernels.zoneMasks(level, N, static_cast<int>(std::ceil(mean)), candidates.word, stopLeft.word, stopRight.word);
  zoned.add(N);

  rounds = 0;
  // Each round takes the highest candidate that no zone holds yet, the first
  // among equal ones (the first round's comes with the masks). It marks it with
  // the peak mark, so there are at most N - 1 rounds.
  while (b >= 0) {
    BucketSet stops;
    for (int w = 0; w < BucketSet::kWords; ++w) stops.word[w] = zoned.word[w] | stopLeft.word[w];
    const int left = stops.highestBelow(b);
    for (int w = 0; w < BucketSet::kWords; ++w) stops.word[w] = zoned.word[w] | stopRight.word[w];
    const int right = stops.lowestFrom(b + 1) - 1;

    round[rounds++] = {left, right, b};
    zoned.addRange(left, right);

    b = -1;
    for (int w = 0; w < BucketSet::kWords; ++w) {
      for (uint64_t open = candidates.word[w] & ~zoned.word[w]; open != 0; open &= open - 1) {
        const int i = 64 * w + std::countr_zero(open);
        if (b < 0 || level[i] > level[b]) b = i;
      }
    }
  }
}

void PriceProfile::Zones::fill(int* zone, int N) const {
  // Plain loops, which the compiler turns into vector stores.
  for (int i = 0; i < N; ++i) zone[i] = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = round[r].left; i <= round[r].right; ++i) zone[i] = r + 1;
    zone[round[r].peak] = kPeakMark;
  }
}

void PriceProfile::findPeaks(const double* hist, int N, int* peaks, int& peakCount, int* bounds, int& boundCount,
                             const BucketKernels& kernels) {
  if (N < 2 || N > kMaxBuckets) return;
  int levels[1 + kMaxBuckets + 7];
  levels[0] = 0;
  int* const level = levels + 1;
  Zones zones;
  zones.find(level, N, kernels.levels(hist, N, hist[firstMaximum(hist, N)], level), kernels);
  int zone[kMaxBuckets];
  zones.fill(zone, N);

  peakCount = 0;
  boundCount = 0;
  bounds[boundCount++] = 0;
  for (int i = 1; i < N; ++i) {
    const int z = zone[i];
    const int previous = zone[i - 1];
    if (z == Zones::kPeakMark)
      peaks[peakCount++] = i;
    else if (z != previous && previous != Zones::kPeakMark)
      bounds[boundCount++] = i;
  }
  bounds[boundCount++] = N - 1;
}

}  // namespace qvr
