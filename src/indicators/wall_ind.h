#pragma once

#include "core/indicator.h"
#include "indicators/swing_range.h"

namespace qvr {

// "WALLIND": at the end of each range (a change of date in mode 0, a swing event
// in mode 1) a wall from the lowest to the highest of four reference prices, with
// a score of how widely they spread around the current close. The wall is shown
// while its score does not exceed wallLimit.
class WallInd : public Indicator {
 public:
  int wallMode = 0;
  double wallLimit = 0;
  double wallLow = 0;
  double wallHigh = 0;
  double wallScore = 0;
  bool wallValid = false;
  double previousClose = 0;  // close of the previous new bar, as first fed
  SwingRange range;          // the detector is fed once per new bar, in mode 1 only

  // 0: wall mode (0 or 1); 1: swing length (detector length, at once);
  // 2: signal level; 3: wall limit, unclamped.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;

 private:
  void closeRange();
};

}  // namespace qvr
