#pragma once

#include <cstdint>

#include "components/squeeze_detector.h"
#include "components/tsi_calculator.h"
#include "core/bound_indicator.h"

namespace qvr {

inline constexpr int kWalkCapacity = 100;

// "COMBO": the True Strength Index with its signal line, the squeeze flag, and a
// breakout flag of a smoothed random-walk index leaving a band of its own recent
// mean and deviation. Computes once per new bar.
class TSICombo : public BoundIndicator<TSICombo> {
 public:
  int32_t signalLength = 0;       // parameter 3
  int32_t firstLength = 0;        // parameter 0
  int32_t secondLength = 0;       // parameter 1
  int32_t thirdLength = 0;        // parameter 2
  int32_t walkLength = 0;         // parameter 7
  int32_t squeezeLength = 0;      // parameter 4
  double bandFactor = 0;          // parameter 5
  double channelFactor = 0;       // parameter 6
  bool configurePending = false;  // the next calculation hands parameters 0..6 to the components
  bool walkSignal = false;
  double outputs[outputCells(4)] = {};  // tsi, its signal, the squeeze flag, walkSignal
  TsiCalculator tsiCalculator;
  SqueezeDetector squeezeDetector;
  SeriesBuffer trueRangeSeries{kWalkCapacity};
  SeriesBuffer walkDifferenceSeries{3};
  SeriesBuffer walkAverageSeries{kWalkCapacity};

  TSICombo() : BoundIndicator(kPricesOnly) { setOutputs(outputs, 4); }

  // Parameters 0..6 reach the components only at the first calculation;
  // parameter 7 is read by every calculation.
  static constexpr std::span<const ParamInfo> kParams = tables::kComboParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kComboOutputs;
  static const std::span<const ParamBinding<TSICombo>> kBindings;
  void reset() override;
  int calculate(bool newBar) override;

  // walkLength brought into 1..100: the windows it sets read 100-element series,
  // so a larger value acts as 100 and a value below 1 as 1 in every use (window,
  // its square root and the bar it reaches back to).
  int walkWindow() const;
};

// Lengths truncated toward zero, factors as given; nothing is clamped here.
inline constexpr ParamBinding<TSICombo> kComboBindings[] = {
    {0, member<TSICombo, &TSICombo::firstLength>},   {1, member<TSICombo, &TSICombo::secondLength>},
    {2, member<TSICombo, &TSICombo::thirdLength>},   {3, member<TSICombo, &TSICombo::signalLength>},
    {4, member<TSICombo, &TSICombo::squeezeLength>}, {5, member<TSICombo, &TSICombo::bandFactor>},
    {6, member<TSICombo, &TSICombo::channelFactor>}, {7, member<TSICombo, &TSICombo::walkLength>},
};
inline constexpr std::span<const ParamBinding<TSICombo>> TSICombo::kBindings = kComboBindings;

}  // namespace qvr
