#pragma once

#include <cstdint>
#include <iterator>

#include "components/swing_detector.h"
#include "components/vega_position_tracker.h"
#include "core/bound_indicator.h"
#include "core/build.h"

namespace qvr {

// "VEGA": value-area breakouts. On every swing at least as strong as
// signalLevel it rebuilds a 10-bucket volume profile of the newest bars and
// takes its value area; from the two boundaries it derives stop and target
// levels for a long and a short position, which the position tracker opens,
// manages and closes. Works on every calculation, updates of the newest bar
// included.
class Vega : public BoundIndicator<Vega> {
 public:
  int32_t signalLevel = 0;   // parameter 0
  int32_t swingLength = 0;   // parameter 1
  int32_t profileScale = 0;  // parameter 5
  int32_t levelMode = 0;     // parameter 17 (not in the early build)
  int32_t barCount = 0;      // calculations since reset
  // Parameters 3, 4 and 10 are stored; only the early build uses 4 and 10.
  int32_t parameter3 = 0;
  int32_t widthLength = 0;   // parameter 4: widths averaged into armThreshold
  int32_t atrLength = 0;     // parameter 10: true ranges averaged into the ATR
  double stopFactor = 0;     // parameter 8
  double targetPercent = 0;  // parameter 9
  double output2 = 0;        // -1.0 once reset
  // Outputs 0 to 16: 0, 1 and 3 stay 0, 2 is output2, 4 to 16 the tracker's.
  double outputs[17] = {};
  double profileUpper = 0;
  double profilePeak = 0;
  double profileLower = 0;
  SwingDetector detector;
  double longTarget = 0;
  double longStop = 0;
  double shortTarget = 0;
  double shortStop = 0;
  // Parameters 6, 7 and 11, the position and outputs 4 to 16.
  VegaPositionTracker tracker;
  // Early build: true ranges, value-area widths and the width that arms the tracker.
  FixedSeries<100> trueRangeSeries;
  FixedSeries<100> widthSeries;
  double armThreshold = 0;

  Vega() : BoundIndicator(kVolumes) { setOutputs(outputs, std::size(outputs)); }

  // The early build's rows are the others' but the last (17).
  static constexpr std::span<const ParamInfo> kParams = tables::vegaParams(kBuild);
  static constexpr std::span<const OutputInfo> kOutputs = tables::kVegaOutputs;
  static const std::span<const ParamBinding<Vega>> kBindings;

  // The rows' defaults; the tracker flat.
  void reset() override;
  int calculate(bool newBar) override;

 private:
  void rebuildProfile();
  void computeLevels();
  void computeEarlyLevels(bool newBar, double upperBefore, double peakBefore, double lowerBefore);
};

// A new swing length reaches the detector at once. The default does not: the
// detector keeps its construction length of 5 until the host sets parameter 1.
inline constexpr ParamBinding<Vega> kVegaBindings[] = {
    {0, member<Vega, &Vega::signalLevel>},
    {1, member<Vega, &Vega::swingLength>, [](Vega& x) { x.detector.setLength(x.swingLength); }},
    {3, member<Vega, &Vega::parameter3>},
    {4, member<Vega, &Vega::widthLength>},
    {5, member<Vega, &Vega::profileScale>},
    {6, member<Vega, &Vega::tracker, &VegaPositionTracker::longEnabled>},
    {7, member<Vega, &Vega::tracker, &VegaPositionTracker::shortEnabled>},
    {8, member<Vega, &Vega::stopFactor>},
    {9, member<Vega, &Vega::targetPercent>},
    {10, member<Vega, &Vega::atrLength>},
    {11, member<Vega, &Vega::tracker, &VegaPositionTracker::stopOnExtreme>},
    {17, member<Vega, &Vega::levelMode>},
};
inline constexpr std::span<const ParamBinding<Vega>> Vega::kBindings =
    std::span<const ParamBinding<Vega>>(kVegaBindings).first(Vega::kParams.size());

}  // namespace qvr
