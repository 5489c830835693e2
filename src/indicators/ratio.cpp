#include "indicators/ratio.h"

#include "components/range_location.h"

namespace qvr {

void Ratio::reset() {
  applyDefaults();
  signal = 0.0;
}

int Ratio::calculate(bool newBar) {
  if (!newBar) return 0;
  // A flat market (no range at all) reads as the bottom of the scale.
  const double q = rangeLocation(*this, rangeSeries, positionSeries, lookbackLength, sumLength);
  ratioSeries.push(q * 100.0 - 50.0);
  signal = ratioSeries.average(signalLength);
  return 0;
}

double Ratio::value(int index) const {
  switch (index) {
    case 0: return ratioSeries.at(0);
    case 1: return signal;
    default: return 0.0;
  }
}

}  // namespace qvr
