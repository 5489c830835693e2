#pragma once

#include <cstdint>

#include "components/squeeze_detector.h"
#include "components/tsi_calculator.h"
#include "core/indicator.h"

namespace qvr {

inline constexpr int kWalkCapacity = 100;

// "COMBO": the True Strength Index with its signal line, the squeeze flag, and a
// breakout flag of a smoothed random-walk index leaving a band of its own recent
// mean and deviation. Computes once per new bar.
class TSICombo : public Indicator {
 public:
  int32_t signalLength = 0;   // parameter 3
  int32_t firstLength = 0;    // parameter 0
  int32_t secondLength = 0;   // parameter 1
  int32_t thirdLength = 0;    // parameter 2
  int32_t walkLength = 0;     // parameter 7
  int32_t squeezeLength = 0;  // parameter 4
  double bandFactor = 0;      // parameter 5
  double channelFactor = 0;   // parameter 6
  bool configurePending = false;  // the next calculation hands parameters 0..6 to the components
  bool walkSignal = false;
  TsiCalculator tsiCalculator;
  SqueezeDetector squeezeDetector;
  SeriesBuffer trueRangeSeries{kWalkCapacity};
  SeriesBuffer walkDifferenceSeries{3};
  SeriesBuffer walkAverageSeries{kWalkCapacity};

  // Lengths are truncated toward zero, factors stored as given; nothing is
  // clamped here. Parameters 0..6 reach the components only at the first
  // calculation; parameter 7 is read by every calculation.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;

  // walkLength brought into 1..100: the windows it sets read 100-element series,
  // so a larger value acts as 100 and a value below 1 as 1 in every use (window,
  // its square root and the bar it reaches back to).
  int walkWindow() const;
};

}  // namespace qvr
