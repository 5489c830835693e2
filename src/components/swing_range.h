#pragma once

#include <cstdlib>

#include "components/swing_detector.h"
#include "core/indicator.h"

namespace qvr {

// The bars from one swing event to the next: their highest high and lowest low,
// and the detector whose codes of at least signalLevel (in absolute value) end
// the range.
struct SwingRange {
  double runningHigh = 0;
  double runningLow = 0;
  int signalLevel = 0;
  int swingLength = 0;  // parameter swing_length of the owner
  SwingDetector detector;

  // Gives the detector swingLength, restarting its warm-up.
  void restartDetector();

  // Feeds the newest bar of the series to the detector; true when its code ends
  // the range. Inline, as it runs on every new bar.
  bool swingEnds(const Indicator& bars) {
    const int code = detector.update(bars.newestOpen, bars.newestClose);
    return std::abs(code) >= signalLevel;
  }

  // A strictly higher high or strictly lower low of the newest bar widens the
  // range: a selection, not a branch, as either way is common.
  void widen(const Indicator& bars) {
    const double high = bars.highSeries.at(0);
    const double low = bars.lowSeries.at(0);
    runningHigh = high > runningHigh ? high : runningHigh;
    runningLow = low < runningLow ? low : runningLow;
  }

  // The range starts again with the newest bar alone.
  void restart(const Indicator& bars);
};

}  // namespace qvr
