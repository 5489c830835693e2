#pragma once

#include "components/swing_range.h"
#include "core/bound_indicator.h"

namespace qvr {

// "WALLIND": at the end of each range (a change of date in mode 0, a swing event
// in mode 1) a wall from the lowest to the highest of four reference prices, with
// a score of how widely they spread around the current close. The wall is shown
// while its score does not exceed wallLimit.
class WallInd : public BoundIndicator<WallInd> {
 public:
  int32_t wallMode = 0;
  double wallLimit = 0;
  double wallLow = 0;
  double wallHigh = 0;
  double wallScore = 0;
  bool wallValid = false;
  double outputs[outputCells(3)] = {};  // wallLow, wallHigh, wallScore while wallValid, else 0
  double previousClose = 0;             // close of the previous new bar, as first fed
  SwingRange range;                     // the detector is fed once per new bar, in mode 1 only

  WarmupEvents rangeEnds;  // ends of a range

  WallInd() : BoundIndicator(kDates) { setOutputs(outputs, 3); }

  static constexpr std::span<const ParamInfo> kParams = tables::kWallIndParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kWallIndOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return rangeEnds; }
  static const std::span<const ParamBinding<WallInd>> kBindings;
  void reset() override;
  int calculate(bool newBar) override;

 private:
  void closeRange();
  void publish();
};

// A new swing length reaches the detector at once.
inline constexpr ParamBinding<WallInd> kWallIndBindings[] = {
    {0, member<WallInd, &WallInd::wallMode>},
    {1, member<WallInd, &WallInd::range, &SwingRange::swingLength>, [](WallInd& x) { x.range.restartDetector(); }},
    {2, member<WallInd, &WallInd::range, &SwingRange::signalLevel>},
    {3, member<WallInd, &WallInd::wallLimit>},
};
inline constexpr std::span<const ParamBinding<WallInd>> WallInd::kBindings = kWallIndBindings;

}  // namespace qvr
