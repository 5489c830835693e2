#pragma once

#include "core/indicator.h"
#include "indicators/pivot_levels.h"
#include "indicators/swing_range.h"

namespace qvr {

// "FLOATPCL": the ten pivot levels of the range that a swing event closes, from
// its high and low, the close before the event and the open of the event bar.
class FloatPCL : public Indicator {
 public:
  SwingRange range;  // fed once per new bar
  PivotLevels levels;

  // 0: swing length (detector length, at once); 1: signal level.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;
};

}  // namespace qvr
