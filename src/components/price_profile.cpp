#include "components/price_profile.h"

#include <algorithm>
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

}  // namespace

std::optional<int64_t> PriceProfile::bucketNumber(double x) {
  if (!(x >= -2147483648.0 && x < 2147483648.0)) return std::nullopt;
  const int64_t truncated = static_cast<int64_t>(x);
  return truncated - (static_cast<double>(truncated) > x ? 1 : 0) + 1;
}

void PriceProfile::accumulate(const Indicator& ind, double* hist, int N, int first, int last, double scale,
                              double& lowOut, double& highOut) {
  if (N >= 0) std::fill_n(hist, static_cast<int64_t>(N) + 1, 0.0);
  if (first > last) std::swap(first, last);
  const int capacity = ind.lowSeries.capacity();
  if (last >= capacity - 1) last = capacity - 2;
  const int k0 = std::max(first, 0);

  // A window starting 300 or more bars back names no stored bar: its low and high
  // read 0.0, as a slot that was never written does (the series would otherwise
  // wrap at(300) onto the newest bar).
  double lowest = k0 < capacity ? ind.lowSeries.at(k0) : 0.0;
  double highest = k0 < capacity ? ind.highSeries.at(k0) : 0.0;
  const bool visited = k0 <= last;
  // Offsets k0..last lie below the capacity. The price and volume series move
  // together, so one walk over the low series' slots reads all three.
  if (visited) {
    ind.lowSeries.forEachSlot(k0 + 1, last + 1, [&](int i) {
      lowest = std::min(lowest, ind.lowSeries.slot(i));
      highest = std::max(highest, ind.highSeries.slot(i));
    });
  }

  double width = (highest - lowest) / (static_cast<double>(N) - 1.0);
  if (width == 0.0) width = 1.0;

  double total = 0.0;
  if (visited) {
    ind.lowSeries.forEachSlot(k0, last + 1, [&](int i) {
      const std::optional<int64_t> lo = bucketNumber((ind.lowSeries.slot(i) - lowest) / width);
      const std::optional<int64_t> hi = bucketNumber((ind.highSeries.slot(i) - lowest) / width);
      const double v = ind.volumeSeries.slot(i);
      total += v;
      if (!lo || !hi) return;
      const double share = roundToFloat(v / static_cast<double>(*hi - *lo + 1));
      const int64_t top = std::min<int64_t>(*hi, static_cast<int64_t>(N) - 1);
      for (int64_t j = std::max<int64_t>(*lo, 0); j <= top; ++j) hist[j] += share;
    });
  }
  if (total == 0.0) total = 1.0;  // also when no offset was visited

  double largest = 0.0;
  if (N > 0) {
    hist[0] = roundToFloat(hist[0] / total);
    largest = hist[0];
  }
  for (int j = 1; j < N; ++j) {
    hist[j] = roundToFloat(hist[j] / total);
    largest = hist[j] > largest ? hist[j] : largest;
  }
  if (largest == 0.0) largest = 1.0;
  for (int j = 0; j < N; ++j) hist[j] = (scale * hist[j]) / largest;

  lowOut = lowest;
  highOut = highest;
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

void PriceProfile::findPeaks(const double* hist, int N, int* peaks, int& peakCount, int* bounds, int& boundCount) {
  if (N < 2 || N > kMaxBuckets) return;
  constexpr int kPeakMark = 100;
  // level is written for every bucket; zone starts at 0 (no zone). A walk asks
  // whether the level falls (or rises) into a bucket from the one below it. The
  // element after the last bucket is marked as zoned, so a walk to the right
  // stops there as it stops at any zone.
  int level[kMaxBuckets];
  int zone[kMaxBuckets + 1];
  std::fill_n(zone, N, 0);
  zone[N] = kPeakMark;

  double maxV = hist[firstMaximum(hist, N)];
  if (maxV == 0.0) maxV = 1.0;
  // Levels are 0..100 for a real histogram; the sum is 64-bit so that NaN
  // buckets (level INT_MIN) cannot overflow it. Each round takes the highest
  // bucket of level 60 or more (the first among equal ones, the last bucket
  // excluded) that no zone holds yet. Zones only ever grow, so a round need only
  // look at the candidates the rounds before left unzoned: the list keeps them in
  // index order and drops the zoned ones as it goes. at is the list entry of the
  // round's candidate, found for the first round as the list is made.
  int candidates[kMaxBuckets];
  int candidateCount = 0;
  int at = 0;
  int highest = 59;
  const auto consider = [&](int i) {
    if (level[i] < 60) return;
    if (level[i] > highest) {
      highest = level[i];
      at = candidateCount;
    }
    candidates[candidateCount++] = i;
  };
  int64_t sum = 0;
  const auto levelOf = [&](int i) {
    level[i] = truncateToInt(hist[i] / maxV * 100.0);
    sum += level[i];
  };
  for (int i = 0; i < N - 1; ++i) {
    levelOf(i);
    consider(i);
  }
  levelOf(N - 1);
  const double mean = static_cast<double>(sum) / N;

  // Each round marks its candidate with the peak mark, so there are at most N - 1 rounds.
  for (int zoneNumber = 1; candidateCount > 0; ++zoneNumber) {
    const int b = candidates[at];

    int left = b - 1;
    while (left > 0 && zone[left] == 0 && !(level[left] < level[left - 1] && level[left] < mean)) --left;
    left = std::max(left, 0);

    int right = b + 1;
    while (zone[right] == 0 && !(level[right] > level[right - 1] && level[right] < mean)) ++right;
    --right;

    for (int i = left; i <= right; ++i) zone[i] = zoneNumber;
    zone[b] = kPeakMark;

    // The zone left..right holds b and no other zone's candidate, so the
    // candidates it takes are one run of the list about b's entry.
    int from = at;
    while (from > 0 && candidates[from - 1] >= left) --from;
    int to = at + 1;
    while (to < candidateCount && candidates[to] <= right) ++to;
    std::copy(candidates + to, candidates + candidateCount, candidates + from);
    candidateCount -= to - from;

    at = 0;
    for (int c = 1; c < candidateCount; ++c)
      if (level[candidates[c]] > level[candidates[at]]) at = c;
  }

  peakCount = 0;
  boundCount = 0;
  bounds[boundCount++] = 0;
  for (int i = 1; i < N; ++i) {
    const int z = zone[i];
    const int previous = zone[i - 1];
    if (z == kPeakMark)
      peaks[peakCount++] = i;
    else if (z != previous && previous != kPeakMark)
      bounds[boundCount++] = i;
  }
  bounds[boundCount++] = N - 1;
}

}  // namespace qvr
