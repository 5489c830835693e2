#pragma once

#include "components/price_profile.h"
#include "components/rolling_profile.h"
#include "core/indicator.h"

namespace qvr {

// The published half of MarketMap and SwingMap: a volume-at-price histogram of a
// window of bars, bucket by bucket (outputs 100 + j), with a mark per bucket
// (outputs 500 + j): 2.0 for a peak, 1.0 for a zone boundary, 0.0 otherwise.
struct ProfileMap {
  static constexpr int kHistogramOutput = 100;
  static constexpr int kMarkOutput = 500;

  // Outputs 0..299 as they are read: 0 the window's low, 1 its high, 2 and 3
  // the owner's, 100 + j bucket j, scaled so the fullest bucket is 1.0; every
  // other cell stays 0. Element N of the histogram is the extra element that
  // PriceProfile::accumulate clears, so with N at most 199 the last cell (299)
  // is always 0.0, as is any index between the histogram and the marks.
  double cells[kHistogramOutput + PriceProfile::kMaxBuckets] = {};
  // Outputs 500 + j. Only marks below N are ever written, so the last (699)
  // is always 0.0, as is any index beyond it.
  double marks[PriceProfile::kMaxBuckets] = {};

  // The runs of the bars of the last window, kept for the next.
  RollingProfile rolling;

  // The profile of offsets first..last of ind's bars with N buckets (N at most
  // 199), and its marks, as PriceProfile::accumulate and findPeaks give them.
  // Marks at and beyond N keep their values.
  void build(const Indicator& ind, int N, int first, int last);

  // marks[0..N-1] (zeroed before) as findPeaks' lists of the zones z of N
  // buckets (2..200) give them: 2.0 on each peak, then 1.0 on each boundary.
  static void markZones(const PriceProfile::Zones& z, int N, double* marks);
};

}  // namespace qvr
