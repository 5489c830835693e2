#pragma once

#include "components/pivot_levels.h"
#include "components/swing_range.h"
#include "core/bound_indicator.h"

namespace qvr {

// "FLOATPCL": the ten pivot levels of the range that a swing event closes, from
// its high and low, the close before the event and the open of the event bar.
class FloatPCL : public BoundIndicator<FloatPCL> {
 public:
  SwingRange range;  // fed once per new bar
  PivotLevels levels;

  WarmupEvents swings;  // swing events that ended a range

  FloatPCL() : BoundIndicator(kPricesOnly) { setOutputs(levels.values, 10); }

  static constexpr std::span<const ParamInfo> kParams = tables::kFloatPclParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kFloatPclOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return swings; }
  static const std::span<const ParamBinding<FloatPCL>> kBindings;
  void reset() override;
  int calculate(bool newBar) override;
};

// A new swing length reaches the detector at once.
inline constexpr ParamBinding<FloatPCL> kFloatPclBindings[] = {
    {0, member<FloatPCL, &FloatPCL::range, &SwingRange::swingLength>, [](FloatPCL& x) { x.range.restartDetector(); }},
    {1, member<FloatPCL, &FloatPCL::range, &SwingRange::signalLevel>},
};
inline constexpr std::span<const ParamBinding<FloatPCL>> FloatPCL::kBindings = kFloatPclBindings;

}  // namespace qvr
