#pragma once

#include <array>
#include <cstdint>

#include "components/volume_splitter.h"
#include "core/indicator.h"

namespace qvr {

// "VOLDELTA": the smoothed sums of up and down volume (the positive and the
// negative part of volume1 - volume2) over the newest bars. It calculates on
// every request: an update of the newest bar, or a call about an older bar,
// rewrites the newest entry and takes one more EMA step.
class VolDelta : public Indicator {
 public:
  VolumeSplitter splitter;
  double upVolume = 0;
  double downVolume = 0;
  int32_t sumLength = 0;
  int32_t emaLength = 0;

  // The VOLDELTA rows of the catalog: 0 sumLength, 1 emaLength.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  // 0: upVolume, 1: downVolume, otherwise 0.
  double value(int index) const override;

 private:
  // The parameter members in the order of their rows.
  std::array<int32_t*, 2> parameterSlots() { return {&sumLength, &emaLength}; }
};

}  // namespace qvr
