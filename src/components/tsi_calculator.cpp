/*
 * Runs the change between closes and its absolute value through matching smoothing chains, then
 * turns their ratio into the index and its signal line.
 */
#include "components/tsi_calculator.h"

#include <cmath>

#include "components/ema.h"

namespace qvr {

void TsiCalculator::configure(int32_t first, int32_t second, int32_t third, int32_t signalLen) {
  firstLength = first;
  secondLength = second;
  thirdLength = third;
  signalLength = signalLen;
  previousClose = 0.0;
  tsi = 0.0;
  signal = 0.0;
  firstBar = true;
}

void TsiCalculator::update(double close) {
  if (firstBar) {
    firstBar = false;
    // configure leaves the six stages as they were, so they are cleared here, on the first bar
    // after it.
    momentum1 = momentum2 = momentum3 = 0.0;
    absMomentum1 = absMomentum2 = absMomentum3 = 0.0;
    signal = 0.0;
  } else {
    const double m = close - previousClose;
    absMomentum1 = emaStep(absMomentum1, firstLength, std::fabs(m));
    momentum1 = emaStep(momentum1, firstLength, m);
    absMomentum2 = emaStep(absMomentum2, secondLength, absMomentum1);
    momentum2 = emaStep(momentum2, secondLength, momentum1);
    absMomentum3 = emaStep(absMomentum3, thirdLength, absMomentum2);
    momentum3 = emaStep(momentum3, thirdLength, momentum2);
  }
  // Replaced only after the momentum is taken; a second update for one bar would measure from the
  // first update's close.
  previousClose = close;
  // Only an exact zero (a run of identical closes) is guarded; a NaN divides.
  tsi = absMomentum3 == 0.0 ? 0.0 : (momentum3 * 100.0) / absMomentum3;
  signal = emaStep(signal, signalLength, tsi);
}

}  // namespace qvr
