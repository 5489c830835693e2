/*
 * Feeds each bar into two series, then tests whether the deviation band fits inside the true-range
 * channel; configure must set the factors first if the defaults don't suit.
 */
#include "components/squeeze_detector.h"

#include "components/true_range.h"
#include "core/numeric.h"

namespace qvr {

void SqueezeDetector::configure(int32_t windowLength, double band, double channel) {
  length = windowLength;
  bandFactor = band;
  channelFactor = channel;
  squeezeOn = false;
  previousClose = 0.0;
}

int SqueezeDetector::window() const { return clampInt(length, 1, kSqueezeCapacity); }

void SqueezeDetector::update(double open, double high, double low, double close) {
  const int n = window();
  const double a = (open + high + low + close) * 0.25;
  averagePriceSeries.push(a);

  double mean = 0;
  double deviation = 0;
  averagePriceSeries.meanAndDeviation(n, mean, deviation);
  const double bandUpper = deviation * bandFactor + mean;
  const double bandLower = mean - deviation * bandFactor;

  // Runs before previousClose takes this bar's close, so the range is measured against the prior
  // bar.
  trueRangeSeries.push(trueRange(previousClose, high, low));
  // The channel's centre is the mean of the average price, found above.
  const double centre = mean;
  const double range = trueRangeSeries.average(n);
  previousClose = close;

  const double channelUpper = range * channelFactor + centre;
  const double channelLower = centre - range * channelFactor;
  // Touching edges count as inside; a NaN edge gives false. Mean 100, deviation 2, range 3,
  // factors 1.5: band 97..103 within channel 95.5..104.5, so true.
  squeezeOn = channelUpper >= bandUpper && bandLower >= channelLower;
}

}  // namespace qvr
