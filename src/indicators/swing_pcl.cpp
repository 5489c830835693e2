#include "indicators/swing_pcl.h"

namespace qvr {

// Unfilled history entries are 0 and take part in the extremes.
int SwingPCL::calculate(bool newBar) {
  if (!newBar) return 0;
  if (!range.swingEnds(*this)) {
    range.widen(*this);
    return 0;
  }
  noteWarmupEvent(swings, WarmupEvent::Swing);
  for (int i = kKeptRanges - 1; i >= 1; --i) {
    lowHistory[i] = lowHistory[i - 1];
    highHistory[i] = highHistory[i - 1];
  }
  lowHistory[0] = range.runningLow;
  highHistory[0] = range.runningHigh;

  double H = highHistory[0];
  double L = lowHistory[0];
  for (int k = 1; k < segmentCount && k < kKeptRanges; ++k) {
    if (highHistory[k] > H) H = highHistory[k];
    if (lowHistory[k] < L) L = lowHistory[k];
  }
  levels.compute(H, L, closeSeries.at(1), openSeries.at(0));
  range.restart(*this);
  return 0;
}

}  // namespace qvr
