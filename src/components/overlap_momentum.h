#pragma once

#include <cstdint>

#include "components/range_stochastic.h"

namespace qvr {

class Indicator;

// Range stochastic, one period per trading day, of a momentum of the close:
// the close change over k bars, weighted by how much the bar's range overlaps
// the previous bar's and by the bar's total volume. On intraday bars the first
// k - 1 bars of a day hold the last computed momentum.
struct OverlapMomentum {
  RangeStochastic stochastic;
  double lastValue = 0;
  // Updates since the date last changed, the current one included. It stops
  // growing at INT32_MAX: it is only compared with a length of at most 299.
  int32_t barsToday = 0;

  // Reads the owner's newest bars; returns the stochastic reading of the new
  // momentum value.
  double update(const Indicator& owner, int32_t momentumLength, int32_t periodCount);
};

}  // namespace qvr
