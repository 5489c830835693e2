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
inline double rangeLocation(const Indicator& bars, SeriesBuffer& rangeSeries, SeriesBuffer& positionSeries,
                            int lookback, int sumLength) {
  const double highestHigh = bars.highSeries.highest(lookback);
  const double lowestLow = bars.lowSeries.lowest(lookback);
  const double close = bars.closeSeries.at(0);
  rangeSeries.push(highestHigh - lowestLow);
  positionSeries.push(close - lowestLow);
  const double rangeSum = rangeSeries.sum(sumLength);
  const double positionSum = positionSeries.sum(sumLength);
  return std::fabs(rangeSum) < 1e-10 ? 0.0 : positionSum / rangeSum;
}

}  // namespace qvr
