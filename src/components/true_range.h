#pragma once

namespace qvr {

// The bar's range widened to reach the previous close: X - N with X the larger of
// previousClose and high, N the smaller of previousClose and low (strict tests, so
// a NaN previous close leaves high and low in place).
inline double trueRange(double previousClose, double high, double low) {
  const double x = previousClose > high ? previousClose : high;
  const double n = previousClose < low ? previousClose : low;
  return x - n;
}

}  // namespace qvr
