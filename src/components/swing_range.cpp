#include "components/swing_range.h"

namespace qvr {

void SwingRange::restartDetector() { detector.setLength(swingLength); }

void SwingRange::restart(const Indicator& bars) {
  runningLow = bars.lowSeries.at(0);
  runningHigh = bars.highSeries.at(0);
}

}  // namespace qvr
