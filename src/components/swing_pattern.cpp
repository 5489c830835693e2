/*
 * Grades a fresh turn of the smoothed RSI by where its extreme lies against two bands, and by how
 * price and raw RSI differ from those at the last turn of the same kind.
 */
#include "components/swing_pattern.h"

namespace qvr {

int SwingPattern::grade(const SwingWindow& w) {
  // An avg50 of 50 gives a lower band of 30.24 and an upper one of 69.76.
  const double lower = 60 - (100 - w.avg50) / 1.68;
  const double upper = w.avg50 / 1.68 + 40;
  const double s1 = w.s[1];

  if (isTrough(w.s)) {
    int code = 0;
    if (s1 < lower + 50 && troughPrice > w.price && w.rsi > troughRsi) {
      code = 3;
    } else if (s1 < lower) {
      code = 2;
    } else if (s1 > lower - 50 && w.price > troughPrice && w.rsi > troughRsi) {
      code = 1;
    }
    troughRsi = w.rsi;
    troughPrice = w.mid;
    return code;
  }

  if (isPeak(w.s)) {
    int code = 0;
    if (s1 > upper - 50 && w.price > peakPrice && peakRsi > w.rsi) {
      code = -3;
    } else if (s1 > upper) {
      code = -2;
    } else if (s1 < lower + 50 && peakPrice > w.price && peakRsi > w.rsi) {
      code = -1;
    }
    peakRsi = w.rsi;
    peakPrice = w.mid;
    return code;
  }

  return 0;
}

void SwingPattern::forget() {
  troughRsi = 0;
  troughPrice = 0;
  peakRsi = 0;
  peakPrice = 0;
}

}  // namespace qvr
