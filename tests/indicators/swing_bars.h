#pragma once

// The bars at which a swing detector reports a swing, for the indicators whose
// ranges end at swing events. Highs and lows never reach the detector, so a test
// may set them freely without moving the events.

#include <cstdlib>
#include <vector>

#include "components/swing_detector.h"
#include "support/bars.h"

namespace qvr::testing {

// Indexes of the bars whose code has an absolute value of at least level.
inline std::vector<size_t> swingEvents(const std::vector<Bar>& bars, int length, int level) {
  SwingDetector d;
  d.setLength(length);
  std::vector<size_t> events;
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    if (std::abs(d.update(b.open, b.close)) >= level) events.push_back(i);
  }
  return events;
}

}  // namespace qvr::testing
