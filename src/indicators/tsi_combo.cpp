#include "indicators/tsi_combo.h"

#include <cmath>

#include "components/true_range.h"
#include "core/numeric.h"

namespace qvr {

void TSICombo::reset() {
  applyDefaults();
  configurePending = true;
  walkSignal = false;
}

int TSICombo::walkWindow() const { return clampInt(walkLength, 1, kWalkCapacity); }

int TSICombo::calculate(bool newBar) {
  if (!newBar) return 0;
  if (configurePending) {
    configurePending = false;
    tsiCalculator.configure(firstLength, secondLength, thirdLength, signalLength);
    squeezeDetector.configure(squeezeLength, bandFactor, channelFactor);
  }
  const double open = openSeries.at(0);
  const double high = highSeries.at(0);
  const double low = lowSeries.at(0);
  const double close = closeSeries.at(0);
  const double previousClose = closeSeries.at(1);
  tsiCalculator.update(close);
  squeezeDetector.update(open, high, low, close);

  const int n = walkWindow();
  trueRangeSeries.push(trueRange(previousClose, high, low));
  const double averageRange = trueRangeSeries.average(n);
  double up = 0.0;
  double down = 0.0;
  // Only an exact zero is guarded; a NaN average divides.
  if (averageRange != 0.0) {
    // The divisor grows with the square root of n: with n = 9 and an average range of 2, d is 6,
    // so a climb of 12 gives up = 2.
    const double d = std::sqrt(static_cast<double>(n)) * averageRange;
    up = (high - lowSeries.at(n)) / d;
    down = (highSeries.at(n) - low) / d;
  }
  walkDifferenceSeries.push(up - down);
  const double w = walkDifferenceSeries.weightedAverage(3);
  walkAverageSeries.push(w);

  double mean = 0;
  double deviation = 0;
  walkAverageSeries.meanAndDeviation(n, mean, deviation);
  const double previous = walkAverageSeries.at(1);
  const double spread = deviation * 1.33;
  // Mean 1.5 and deviation 0.2 give 1.766, so 2.08 applies; a NaN sum is kept and fails the
  // comparison below.
  const double upperLevel = 2.08 > spread + mean ? 2.08 : spread + mean;
  const double lowerLevel = -1.92 < mean - spread ? -1.92 : mean - spread;
  walkSignal = (w > 0 && w > previous && w > upperLevel) || (w < 0 && w < previous && w < lowerLevel);
  outputs[0] = tsiCalculator.tsi;
  outputs[1] = tsiCalculator.signal;
  outputs[2] = squeezeDetector.squeezeOn ? 1.0 : 0.0;
  outputs[3] = walkSignal ? 1.0 : 0.0;
  return 0;
}

}  // namespace qvr
