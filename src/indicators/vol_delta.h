#pragma once

#include <cstdint>

#include "components/volume_splitter.h"
#include "core/bound_indicator.h"

namespace qvr {

// "VOLDELTA": the smoothed sums of up and down volume (the positive and the
// negative part of volume1 - volume2) over the newest bars. It calculates on
// every request: an update of the newest bar, or a call about an older bar,
// rewrites the newest entry and takes one more EMA step.
class VolDelta : public BoundIndicator<VolDelta> {
 public:
  VolumeSplitter splitter;
  double upVolume = 0;
  double downVolume = 0;
  double outputs[outputCells(2)] = {};  // upVolume, downVolume
  int32_t sumLength = 0;
  int32_t emaLength = 0;

  VolDelta() : BoundIndicator(kVolumes) { setOutputs(outputs, 2); }

  static constexpr std::span<const ParamInfo> kParams = tables::kVolDeltaParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kVolDeltaOutputs;
  static const std::span<const ParamBinding<VolDelta>> kBindings;
  int calculate(bool newBar) override;
};

// Each length is stored as its row brings it into range.
inline constexpr ParamBinding<VolDelta> kVolDeltaBindings[] = {
    {0, member<VolDelta, &VolDelta::sumLength>},
    {1, member<VolDelta, &VolDelta::emaLength>},
};
inline constexpr std::span<const ParamBinding<VolDelta>> VolDelta::kBindings = kVolDeltaBindings;

}  // namespace qvr
