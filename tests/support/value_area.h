#pragma once

#include "components/price_profile.h"
#include "core/indicator.h"

namespace qvr::test {

// The three profile outputs of SWINGRSI.
struct ValueArea {
  double lower = 0, peak = 0, upper = 0;
  bool operator==(const ValueArea&) const = default;
};

// The value area over offsets 0..window of ind's bars: 10 buckets scaled to 100.
inline ValueArea valueAreaOf(const Indicator& ind, int window) {
  double hist[11];
  double low = 0, high = 0;
  PriceProfile::accumulate(ind, hist, 10, 0, window, 100.0, low, high);
  ValueArea v;
  PriceProfile::valueArea(hist, 10, low, high, v.upper, v.peak, v.lower);
  return v;
}

}  // namespace qvr::test
