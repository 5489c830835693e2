#include "indicators/swing_map.h"

#include <algorithm>
#include <cstdlib>

namespace qvr {

void SwingMap::reset() {
  applyDefaults();
  std::fill(std::begin(swingBars), std::end(swingBars), 0);
}

void SwingMap::onBar(bool newBar) {
  if (!newBar) return;
  const int code = detector.update(newestOpen, newestClose);
  if (std::abs(code) < signalLevel) return;
  std::copy_backward(swingBars, swingBars + kSwingSlots - 1, swingBars + kSwingSlots);
  swingBars[0] = currentBar;
}

bool SwingMap::present(int k) const { return k < 1 || swingBars[k - 1] > 0; }

// Swings hold earlier values of currentBar, so the difference is never negative
// and never overflows.
int32_t SwingMap::offsetOf(int k) const { return k >= 1 ? currentBar - swingBars[k - 1] : 0; }

int SwingMap::calculate(bool newBar) {
  if (!newBar) return 0;
  if ((startSwing < 1 && endSwing < 1) || !present(startSwing) || !present(endSwing)) return 0;
  if (windowBuilt.count == 0) noteWarmupEvent(windowBuilt, WarmupEvent::WindowSwings);
  firstOffset = offsetOf(startSwing);
  lastOffset = offsetOf(endSwing);
  profile.cells[2] = firstOffset;
  profile.cells[3] = lastOffset;
  profile.build(*this, bucketCount, firstOffset, lastOffset);
  return 0;
}

}  // namespace qvr
