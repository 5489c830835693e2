#include "components/profile_map.h"

#include <algorithm>

namespace qvr {

// The marks are read off the zones where they can differ from 0.0: while zone
// numbers stay below the peak mark, a peak or a change of zone lies at a
// round's left end, right end + 1, peak or peak + 1. The zones of a single
// round, the common case, are read off the round itself.
void ProfileMap::markZones(const PriceProfile::Zones& z, int N, double* marks) {
  constexpr int kPeak = PriceProfile::Zones::kPeakMark;
  int laidOut[PriceProfile::kMaxBuckets];
  const PriceProfile::Zones::Round& first = z.round[0];
  if (z.rounds > 1) z.fill(laidOut, N);
  const auto zone = [&](int i) {
    if (z.rounds > 1) return laidOut[i];
    return i == first.peak ? kPeak : first.left <= i && i <= first.right ? 1 : 0;
  };
  const auto mark = [&](int i) {
    if (i < 1 || i >= N) return;
    const int here = zone(i);
    const int below = zone(i - 1);
    if (here == kPeak)
      marks[i] = 2.0;
    else if (here != below && below != kPeak)
      marks[i] = 1.0;
  };
  if (z.rounds < kPeak) {
    for (int r = 0; r < z.rounds; ++r) {
      mark(z.round[r].left);
      mark(z.round[r].right + 1);
      mark(z.round[r].peak);
      mark(z.round[r].peak + 1);
    }
  } else {
    for (int i = 1; i < N; ++i) mark(i);
  }
  marks[0] = 1.0;
  marks[N - 1] = 1.0;
}

void ProfileMap::build(const Indicator& ind, int N, int first, int last) {
  double* histogram = cells + kHistogramOutput;
  int levels[1 + PriceProfile::kMaxBuckets + 7];
  levels[0] = 0;
  int* const level = levels + 1;
  const int64_t levelSum = rolling.accumulate(ind, histogram, N, first, last, cells[0], cells[1], level);
  std::fill_n(marks, N, 0.0);
  if (N < 2) return;  // findPeaks would report nothing
  PriceProfile::Zones zones;
  zones.find(level, N, levelSum, rolling.kernels());
  markZones(zones, N, marks);
}

}  // namespace qvr
