#pragma once

#include <cstdint>

namespace qvr {

// True Strength Index of the close with a signal line, one step per bar. The
// momentum (close against the previous close) and its absolute value each pass
// through three EMAs in series; tsi = 100 * smoothed momentum / smoothed absolute
// momentum, and signal is an EMA of tsi. Lengths are not checked: 0 makes a stage
// overshoot, -1 makes its weight infinite and the results non-finite.
struct TsiCalculator {
  int32_t signalLength = 5;
  int32_t firstLength = 25;
  int32_t secondLength = 15;
  int32_t thirdLength = 1;
  bool firstBar = true;  // the next update restarts the smoothing
  double previousClose = 0;
  double tsi = 0;
  double signal = 0;
  double momentum1 = 0;
  double momentum2 = 0;
  double momentum3 = 0;
  double absMomentum1 = 0;
  double absMomentum2 = 0;
  double absMomentum3 = 0;

  // Stores the lengths as given and restarts: the next update only records its close.
  void configure(int32_t first, int32_t second, int32_t third, int32_t signalLen);

  // One bar: only its close enters the calculation.
  void update(double close);
};

}  // namespace qvr
