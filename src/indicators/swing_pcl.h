#pragma once

#include "components/pivot_levels.h"
#include "components/swing_range.h"
#include "core/bound_indicator.h"

namespace qvr {

// "SWINGPCL": pivot levels like FLOATPCL's, from the highest high and lowest low
// of the newest segmentCount closed ranges (of the last ten kept).
class SwingPCL : public BoundIndicator<SwingPCL> {
 public:
  static constexpr int kKeptRanges = 10;

  SwingRange range;  // fed once per new bar
  PivotLevels levels;
  double lowHistory[kKeptRanges] = {};   // lows of the closed ranges, newest at 0
  double highHistory[kKeptRanges] = {};  // highs of the closed ranges, newest at 0
  int32_t segmentCount = 0;

  WarmupEvents swings;  // swing events that ended a range

  SwingPCL() : BoundIndicator(kPricesOnly) { setOutputs(levels.values, 10); }

  static constexpr std::span<const ParamInfo> kParams = tables::kSwingPclParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kSwingPclOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return swings; }
  static const std::span<const ParamBinding<SwingPCL>> kBindings;
  int calculate(bool newBar) override;
};

// A new swing length reaches the detector at once.
inline constexpr ParamBinding<SwingPCL> kSwingPclBindings[] = {
    {0, member<SwingPCL, &SwingPCL::range, &SwingRange::swingLength>, [](SwingPCL& x) { x.range.restartDetector(); }},
    {1, member<SwingPCL, &SwingPCL::range, &SwingRange::signalLevel>},
    {2, member<SwingPCL, &SwingPCL::segmentCount>},
};
inline constexpr std::span<const ParamBinding<SwingPCL>> SwingPCL::kBindings = kSwingPclBindings;

}  // namespace qvr
