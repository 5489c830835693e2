#pragma once

#include <cmath>

#include "core/indicator.h"
#include "core/series_buffer.h"

namespace qvr {

// Where the newest close lies in the recent range, summed over a window: pushes
// the highest high minus the lowest low of the newest `lookback` bars onto
// rangeSeries and the close minus that low onto positionSeries, and returns the
// sum of the newest `sumLength` positions over the same sum of ranges — 0 when
// the range sum is within 1e-10 of zero (a flat market).
template <typename Series>
double rangeLocation(const Indicator& bars, Series& rangeSeries, Series& positionSeries, int lookback, int sumLength) {
  double highestHigh = 0;
  double lowestLow = 0;
  bars.highSeries.highestAndLowestOf(bars.lowSeries, lookback, highestHigh, lowestLow);
  const double close = bars.closeSeries.at(0);
  const int head = rangeSeries.nextHead();  // the two series are always pushed together
  rangeSeries.pushAt(head, highestHigh - lowestLow);
  positionSeries.pushAt(head, close - lowestLow);
  double rangeSum = 0;
  double positionSum = 0;
  rangeSeries.sumsWith(positionSeries, sumLength, rangeSum, positionSum);
  return std::fabs(rangeSum) < 1e-10 ? 0.0 : positionSum / rangeSum;
}

}  // namespace qvr
