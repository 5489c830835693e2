#include "components/price_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/numeric.h"

namespace qvr {
namespace {

// floor(x) + 1, the bucket of a price whose distance from the window's lowest low
// is x widths. It is formed in 64 bits, so neither the + 1 nor the span
// hi - lo + 1 of a bar can overflow. A floor with no int form (x NaN, infinite or
// beyond the int range, as NaN or infinite prices and bars whose high lies far
// below their low produce) gives no bucket: such a bar adds to no bucket, while
// its volume still counts in the total.
std::optional<int64_t> bucketNumber(double x) {
  const double f = std::floor(x);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return std::nullopt;
  return static_cast<int64_t>(f) + 1;
}

// Index of the first largest of hist[0..N-1] (later elements win only when
// strictly greater); 0 when N <= 0.
int firstMaximum(const double* hist, int N) {
  int p = 0;
  for (int j = 1; j < N; ++j)
    if (hist[j] > hist[p]) p = j;
  return p;
}

}  // namespace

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
  if (visited) {
    for (int k = k0 + 1; k <= last; ++k) {
      lowest = std::min(lowest, ind.lowSeries.at(k));
      highest = std::max(highest, ind.highSeries.at(k));
    }
  }

  double width = (highest - lowest) / (static_cast<double>(N) - 1.0);
  if (width == 0.0) width = 1.0;

  double total = 0.0;
  if (visited) {
    for (int k = k0; k <= last; ++k) {
      const std::optional<int64_t> lo = bucketNumber((ind.lowSeries.at(k) - lowest) / width);
      const std::optional<int64_t> hi = bucketNumber((ind.highSeries.at(k) - lowest) / width);
      const double v = ind.volumeSeries.at(k);
      total += v;
      if (!lo || !hi) continue;
      const double share = roundToFloat(v / static_cast<double>(*hi - *lo + 1));
      const int64_t top = std::min<int64_t>(*hi, static_cast<int64_t>(N) - 1);
      for (int64_t j = std::max<int64_t>(*lo, 0); j <= top; ++j) hist[j] += share;
    }
  }
  if (total == 0.0) total = 1.0;  // also when no offset was visited

  double largest = 0.0;
  for (int j = 0; j < N; ++j) {
    hist[j] = roundToFloat(hist[j] / total);
    if (j == 0 || hist[j] > largest) largest = hist[j];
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
  int level[kMaxBuckets] = {};
  int zone[kMaxBuckets] = {};
  int slope[kMaxBuckets] = {};

  double maxV = hist[firstMaximum(hist, N)];
  if (maxV == 0.0) maxV = 1.0;
  // Levels are 0..100 for a real histogram; the sum is 64-bit so that NaN
  // buckets (level INT_MIN) cannot overflow it.
  int64_t sum = 0;
  for (int i = 0; i < N; ++i) {
    level[i] = truncateToInt(hist[i] / maxV * 100.0);
    sum += level[i];
  }
  const double mean = static_cast<double>(sum) / N;
  for (int i = 1; i < N; ++i) slope[i] = level[i] > level[i - 1] ? 1 : level[i] < level[i - 1] ? -1 : 0;

  // Each round marks its candidate with the peak mark, so there are at most N - 1 rounds.
  for (int zoneNumber = 1;; ++zoneNumber) {
    int b = -1;
    for (int i = 0; i < N - 1; ++i)
      if (zone[i] == 0 && level[i] >= 60 && (b < 0 || level[i] > level[b])) b = i;
    if (b < 0) break;

    int left = b - 1;
    while (left > 0 && zone[left] == 0 && !(slope[left] == -1 && level[left] < mean)) --left;
    left = std::max(left, 0);

    int right = b + 1;
    while (right < N && zone[right] == 0 && !(slope[right] == 1 && level[right] < mean)) ++right;
    --right;

    for (int i = left; i <= right; ++i) zone[i] = zoneNumber;
    zone[b] = kPeakMark;
  }

  peakCount = 0;
  boundCount = 0;
  bounds[boundCount++] = 0;
  for (int i = 1; i < N; ++i) {
    if (zone[i] == kPeakMark)
      peaks[peakCount++] = i;
    else if (zone[i] != zone[i - 1] && zone[i - 1] != kPeakMark)
      bounds[boundCount++] = i;
  }
  bounds[boundCount++] = N - 1;
}

}  // namespace qvr
