#pragma once

#include "components/price_profile.h"
#include "core/indicator.h"

namespace qvr {

// The published half of MarketMap and SwingMap: a volume-at-price histogram of a
// window of bars, bucket by bucket (outputs 100 + j), with a mark per bucket
// (outputs 500 + j): 2.0 for a peak, 1.0 for a zone boundary, 0.0 otherwise.
struct ProfileMap {
  double windowLow = 0;
  double windowHigh = 0;
  // Bucket values scaled so the fullest bucket is 1.0; element N is the extra
  // element that PriceProfile::accumulate clears.
  double histogram[PriceProfile::kMaxBuckets] = {};
  double marks[PriceProfile::kMaxBuckets] = {};

  // The profile of offsets first..last of ind's bars with N buckets (N at most
  // 199), and its marks. Marks at and beyond N keep their values.
  void build(const Indicator& ind, int N, int first, int last);

  // Output 0 windowLow, 1 windowHigh, 100..499 the histogram and 500 on the marks
  // (indexes past element 199 read element 199); any other index 0.0.
  double value(int index) const;
};

}  // namespace qvr
