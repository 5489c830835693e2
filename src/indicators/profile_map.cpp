#include "indicators/profile_map.h"

#include <algorithm>

namespace qvr {

void ProfileMap::build(const Indicator& ind, int N, int first, int last) {
  PriceProfile::accumulate(ind, histogram, N, first, last, 1.0, windowLow, windowHigh);
  // Lists for the largest counts findPeaks can report, so no peak or boundary is dropped.
  int peaks[PriceProfile::kMaxPeaks];
  int bounds[PriceProfile::kMaxBounds];
  int peakCount = 0;
  int boundCount = 0;
  PriceProfile::findPeaks(histogram, N, peaks, peakCount, bounds, boundCount);
  std::fill_n(marks, std::max(N, 0), 0.0);
  for (int i = 0; i < peakCount; ++i) marks[peaks[i]] = 2.0;
  for (int i = 0; i < boundCount; ++i) marks[bounds[i]] = 1.0;
}

double ProfileMap::value(int index) const {
  constexpr int kLast = PriceProfile::kMaxBuckets - 1;
  if (index == 0) return windowLow;
  if (index == 1) return windowHigh;
  if (index >= 500) return marks[std::min(index - 500, kLast)];
  if (index >= 100) return histogram[std::min(index - 100, kLast)];
  return 0.0;
}

}  // namespace qvr
