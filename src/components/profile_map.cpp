#include "components/profile_map.h"

#include <algorithm>

namespace qvr {

void ProfileMap::build(const Indicator& ind, int N, int first, int last) {
  double* histogram = cells + kHistogramOutput;
  PriceProfile::accumulate(ind, histogram, N, first, last, 1.0, cells[0], cells[1]);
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

}  // namespace qvr
