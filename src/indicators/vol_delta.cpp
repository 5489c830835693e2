#include "indicators/vol_delta.h"

namespace qvr {

// No test of newBar: the splitter rewrites the newest entry when the bar is not
// new, and its EMAs step on every call.
int VolDelta::calculate(bool newBar) {
  splitter.update(*this, newBar, sumLength, emaLength, upVolume, downVolume);
  return 0;
}

double VolDelta::value(int index) const {
  if (index == 0) return upVolume;
  if (index == 1) return downVolume;
  return 0.0;
}

}  // namespace qvr
