#pragma once

#include "core/indicator.h"
#include "indicators/pivot_levels.h"
#include "indicators/swing_range.h"

namespace qvr {

// "SWINGPCL": pivot levels like FLOATPCL's, from the highest high and lowest low
// of the newest segmentCount closed ranges (of the last ten kept).
class SwingPCL : public Indicator {
 public:
  static constexpr int kKeptRanges = 10;

  SwingRange range;  // fed once per new bar
  PivotLevels levels;
  double lowHistory[kKeptRanges] = {};   // lows of the closed ranges, newest at 0
  double highHistory[kKeptRanges] = {};  // highs of the closed ranges, newest at 0
  int segmentCount = 0;

  // 0: swing length (detector length, at once); 1: signal level; 2: segment count.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;
};

}  // namespace qvr
