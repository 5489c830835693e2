#include "indicators/float_pcl.h"

namespace qvr {

void FloatPCL::reset() {
  applyDefaults();
  range.runningHigh = 0.0;
  range.runningLow = 0.0;
}

// The bar that ends a range does not enter it; it opens the next one.
int FloatPCL::calculate(bool newBar) {
  if (!newBar) return 0;
  if (!range.swingEnds(*this)) {
    range.widen(*this);
    return 0;
  }
  noteWarmupEvent(swings, WarmupEvent::Swing);
  levels.compute(range.runningHigh, range.runningLow, closeSeries.at(1), openSeries.at(0));
  range.restart(*this);
  return 0;
}

}  // namespace qvr
