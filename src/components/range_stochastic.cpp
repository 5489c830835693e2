#include "components/range_stochastic.h"

#include "core/numeric.h"

namespace qvr {

void RangeStochastic::reset() {
  for (int i = 0; i < kPeriodSlots; ++i) {
    periodLow[i] = 0.0;
    periodHigh[i] = 0.0;
  }
  rangeLow = 0.0;
  rangeHigh = 1.0;
}

// Comparisons are strict, so a NaN x never becomes a period's low or high while
// the period runs (it does open a period).
double RangeStochastic::update(double x, int32_t periodCount, bool newPeriod) {
  if (newPeriod) {
    const int n = clampInt(periodCount, 1, kPeriodSlots);
    rangeLow = periodLow[0];
    rangeHigh = periodHigh[0];
    for (int i = 1; i < n; ++i) {
      if (rangeLow > periodLow[i]) rangeLow = periodLow[i];
      if (periodHigh[i] > rangeHigh) rangeHigh = periodHigh[i];
    }
    for (int i = kPeriodSlots - 1; i >= 1; --i) {
      periodLow[i] = periodLow[i - 1];
      periodHigh[i] = periodHigh[i - 1];
    }
    periodLow[0] = x;
    periodHigh[0] = x;
  } else {
    if (periodLow[0] > x) periodLow[0] = x;
    if (x > periodHigh[0]) periodHigh[0] = x;
  }
  if (rangeLow == rangeHigh) return 0.0;
  return (x - rangeLow) / (rangeHigh - rangeLow);
}

}  // namespace qvr
