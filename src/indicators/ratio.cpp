#include "indicators/ratio.h"

#include "components/range_location.h"

namespace qvr {

void Ratio::reset() {
  applyDefaults();
  signal = 0.0;
  outputs[1] = signal;
}

int Ratio::calculate(bool newBar) {
  if (!newBar) return 0;
  // A flat market (no range at all) reads as the bottom of the scale.
  const double q = rangeLocation(*this, rangeSeries, positionSeries, lookbackLength, sumLength);
  const double ratio = q * 100.0 - 50.0;
  ratioSeries.push(ratio);
  signal = ratioSeries.average(signalLength);
  outputs[0] = ratio;
  outputs[1] = signal;
  return 0;
}

}  // namespace qvr
