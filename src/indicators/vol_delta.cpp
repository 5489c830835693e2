#include "indicators/vol_delta.h"

namespace qvr {

// No test of newBar: the splitter rewrites the newest entry when the bar is not
// new, and its EMAs step on every call.
int VolDelta::calculate(bool newBar) {
  splitter.update(*this, newBar, sumLength, emaLength, upVolume, downVolume);
  outputs[0] = upVolume;
  outputs[1] = downVolume;
  return 0;
}

}  // namespace qvr
