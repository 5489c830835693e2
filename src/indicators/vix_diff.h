#pragma once

#include <cstdint>

#include "components/overlap_momentum.h"
#include "components/range_stochastic.h"
#include "core/bound_indicator.h"

namespace qvr {

// "VIXDIFF": the difference of two daily range stochastics, one of an
// overlap- and volume-weighted close momentum and one of the bar's midpoint,
// each smoothed, taken relative to its own average (the oscillator) and
// averaged once more (the signal). It calculates once per new bar; updates of
// the newest bar and calls about older bars change nothing.
//
// The five parameters have no defaults: they stay 0 until the host sets them.
// With 0 the momentum compares the close with itself, the stochastics use one
// period and the averages over 0 values give NaN.
class VixDiff : public BoundIndicator<VixDiff> {
 public:
  static constexpr int kSeriesCapacity = 300;

  int32_t momentumLength = 0;
  int32_t smoothingLength = 0;
  int32_t differenceLength = 0;
  int32_t signalLength = 0;
  int32_t stochasticPeriods = 0;
  OverlapMomentum flow;
  RangeStochastic midStochastic;
  double oscillator = 0;
  double signalValue = 0;
  double outputs[outputCells(2)] = {};  // oscillator, signalValue
  SeriesBuffer differenceSeries{kSeriesCapacity};
  SeriesBuffer flowStochasticSeries{kSeriesCapacity};
  SeriesBuffer midStochasticSeries{kSeriesCapacity};
  SeriesBuffer oscillatorSeries{kSeriesCapacity};

  WarmupEvents newDates;  // calculations at a new date

  VixDiff() : BoundIndicator(kVolumes | kDates) { setOutputs(outputs, 2); }

  static constexpr std::span<const ParamInfo> kParams = tables::kVixDiffParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kVixDiffOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return newDates; }
  static const std::span<const ParamBinding<VixDiff>> kBindings;
  int calculate(bool newBar) override;
};

// Each length is stored as its row brings it into range.
inline constexpr ParamBinding<VixDiff> kVixDiffBindings[] = {
    {0, member<VixDiff, &VixDiff::momentumLength>},   {1, member<VixDiff, &VixDiff::smoothingLength>},
    {2, member<VixDiff, &VixDiff::differenceLength>}, {3, member<VixDiff, &VixDiff::stochasticPeriods>},
    {4, member<VixDiff, &VixDiff::signalLength>},
};
inline constexpr std::span<const ParamBinding<VixDiff>> VixDiff::kBindings = kVixDiffBindings;

}  // namespace qvr
