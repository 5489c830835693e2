#pragma once

#include <cstdint>

#include "core/bound_indicator.h"

namespace qvr {

// "RATIO": a slow stochastic centred on zero. The sum of the closes' distances
// above the lowest low over the sum of the high-low ranges, scaled to 0..100 and
// shifted by -50, with a simple moving average of it as the signal line.
// Computes once per new bar.
class Ratio : public BoundIndicator<Ratio> {
 public:
  int32_t signalLength = 0;    // parameter 2
  int32_t sumLength = 0;       // parameter 1
  int32_t lookbackLength = 0;  // parameter 0
  double signal = 0;
  double outputs[outputCells(2)] = {};  // the newest ratio, signal
  FixedSeries<kBarSeriesCapacity> ratioSeries;
  FixedSeries<kBarSeriesCapacity> rangeSeries;
  FixedSeries<kBarSeriesCapacity> positionSeries;

  Ratio() : BoundIndicator(kPricesOnly) { setOutputs(outputs, 2); }

  static constexpr std::span<const ParamInfo> kParams = tables::kRatioParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kRatioOutputs;
  static const std::span<const ParamBinding<Ratio>> kBindings;
  void reset() override;
  int calculate(bool newBar) override;
};

// Each length is stored as its row brings it into range.
inline constexpr ParamBinding<Ratio> kRatioBindings[] = {
    {0, member<Ratio, &Ratio::lookbackLength>},
    {1, member<Ratio, &Ratio::sumLength>},
    {2, member<Ratio, &Ratio::signalLength>},
};
inline constexpr std::span<const ParamBinding<Ratio>> Ratio::kBindings = kRatioBindings;

}  // namespace qvr
