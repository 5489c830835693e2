#pragma once

#include <cstdint>

#include "components/range_stochastic.h"
#include "components/volume_splitter.h"
#include "core/bound_indicator.h"

namespace qvr {

// "VDVRS": a moving average of the bar-by-bar volume balance (up-volume sum
// minus down-volume sum), each balance weighted by the size of a daily range
// stochastic of the close's location in the recent high-low range, centred on
// zero and scaled by the log of the total volume. It calculates on every
// request; each calculation appends one range, position and balance value.
//
// The five parameters have no defaults: they stay 0 until the host sets them.
// With 0 the windows are empty (highest, lowest and sums give 0), the
// stochastic uses one period and the average over 0 values gives NaN.
class VDVRSum : public BoundIndicator<VDVRSum> {
 public:
  // Each series holds 299 values, so that every accepted averageLength and
  // ratioSumLength (up to 299) sums distinct values. For lengths up to 100 the
  // range and position sums are those of a 100-value series.
  static constexpr int kSeriesCapacity = 299;

  int32_t averageLength = 0;
  int32_t volumeSumLength = 0;
  int32_t ratioSumLength = 0;
  int32_t lookbackLength = 0;
  int32_t stochasticPeriods = 0;
  double result = 0;
  SeriesBuffer flowSeries{kSeriesCapacity};
  SeriesBuffer rangeSeries{kSeriesCapacity};
  SeriesBuffer positionSeries{kSeriesCapacity};
  RangeStochastic stochastic;
  VolumeSplitter splitter;

  // Every index answers result: a single cell, so that no other cell has to
  // follow it.
  WarmupEvents newDates;  // calculations at a new date

  VDVRSum() : BoundIndicator(kVolumes | kDates) { setOutputs({&result, 1}, 1, &result); }

  static constexpr std::span<const ParamInfo> kParams = tables::kVdvrsParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kVdvrsOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return newDates; }
  static const std::span<const ParamBinding<VDVRSum>> kBindings;
  int calculate(bool newBar) override;
};

// Each length is stored as its row brings it into range.
inline constexpr ParamBinding<VDVRSum> kVdvrsBindings[] = {
    {0, member<VDVRSum, &VDVRSum::volumeSumLength>},   {1, member<VDVRSum, &VDVRSum::averageLength>},
    {2, member<VDVRSum, &VDVRSum::stochasticPeriods>},  // above 20 acts as 20
    {3, member<VDVRSum, &VDVRSum::lookbackLength>},    {4, member<VDVRSum, &VDVRSum::ratioSumLength>},
};
inline constexpr std::span<const ParamBinding<VDVRSum>> VDVRSum::kBindings = kVdvrsBindings;

}  // namespace qvr
