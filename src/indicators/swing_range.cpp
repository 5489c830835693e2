/*
 * Holds the extremes of the range in progress. Per new bar the owner calls swingEnds once, then
 * widen if it returns false; otherwise it reads the extremes before restart replaces them.
 */
#include "indicators/swing_range.h"

#include <cstdlib>

namespace qvr {

void SwingRange::restartDetector() {
  detector.setLength(swingLength);
}

bool SwingRange::swingEnds(const Indicator& bars) {
  const int code = detector.update(bars.openSeries.at(0), bars.closeSeries.at(0));
  // A signalLevel of 0 lets any code end the range.
  return std::abs(code) >= signalLevel;
}

void SwingRange::widen(const Indicator& bars) {
  if (bars.highSeries.at(0) > runningHigh) runningHigh = bars.highSeries.at(0);
  if (bars.lowSeries.at(0) < runningLow) runningLow = bars.lowSeries.at(0);
}

void SwingRange::restart(const Indicator& bars) {
  runningLow = bars.lowSeries.at(0);
  runningHigh = bars.highSeries.at(0);
}

}  // namespace qvr
