#include "components/rolling_profile.h"

#include <algorithm>

#include "core/bit_cast.h"

namespace qvr {

void RollingProfile::work(const Indicator& ind, const PriceProfile::Window& w, int N, int64_t newest, int64_t from,
                          int64_t to) {
  if (from > to) return;
  // Offsets newest - to..newest - from: slots i down to i - count + 1 in each run.
  ind.lowSeries.forEachSlotRun(
      static_cast<int>(newest - to), static_cast<int>(newest - from + 1), [&](int i, int count) {
        const int first = i - count + 1;
        kernels_->workRuns(ind.lowSeries.slots() + first, ind.highSeries.slots() + first,
                           ind.volumeSeries.slots() + first, count, w.lowest, w.width, N, runsAt(first));
      });
}

int64_t RollingProfile::accumulate(const Indicator& ind, double* hist, int N, int first, int last, double& lowOut,
                                   double& highOut, int* level) {
  // The sums with room for the lanes the kernels write past the last bucket.
  double sums[PriceProfile::kMaxBuckets + 4];
  std::fill_n(sums, N + 4, 0.0);
  hist[N] = 0.0;
  const PriceProfile::Window w = PriceProfile::window(ind, N, first, last, kernels_);
  const uint64_t lowestBits = bitCast<uint64_t>(w.lowest);
  const uint64_t widthBits = bitCast<uint64_t>(w.width);
  if (lowestBits != lowestBits_ || widthBits != widthBits_ || N != bucketCount_) {
    lowestBits_ = lowestBits;
    widthBits_ = widthBits;
    bucketCount_ = N;
    keptFrom_ = 1;
    keptTo_ = 0;
  }

  double total = 0.0;
  if (w.k0 <= w.last) {
    // Offset k holds bar number newest - k.
    const int64_t newest = ind.currentBar;
    const int64_t from = newest - w.last;
    const int64_t to = newest - w.k0;
    if (keptFrom_ > keptTo_) {
      work(ind, w, N, newest, from, to);
    } else {
      work(ind, w, N, newest, from, std::min(to, keptFrom_ - 1));
      work(ind, w, N, newest, std::max(from, keptTo_ + 1), to);
    }
    // The newest bar may still change.
    keptFrom_ = from;
    keptTo_ = std::min(to, newest - 1);
    ind.lowSeries.forEachSlotRun(w.k0, w.last + 1, [&](int i, int count) {
      total = kernels_->addRuns(sums, runsAt(i), ind.volumeSeries.slots() + i, count, total);
    });
  }
  if (total == 0.0) total = 1.0;  // also when no offset was visited
  const int64_t levelSum = kernels_->scaledLevels(sums, hist, N, total, level);

  lowOut = w.lowest;
  highOut = w.highest;
  return levelSum;
}

}  // namespace qvr
