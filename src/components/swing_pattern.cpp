#include "components/swing_pattern.h"

namespace qvr {

int SwingPattern::grade(const SwingWindow& w) {
  const TurnHistory h = TurnHistory::of(w.s);
  if (!h.trough() && !h.peak()) return 0;
  return gradeTurn({w.s[1], w.avg50, w.rsi, w.price, w.mid}, h.trough());
}

// Each code is the first of its kind whose conditions all hold: 3 (or -3) before
// 2 (-2) before 1 (-1), else 0. The conditions are all evaluated, and the codes
// and memories picked by selection.
int SwingPattern::gradeTurn(const SwingTurn& w, bool trough) {
  const double lower = 60 - (100 - w.avg50) / 1.68;
  const double upper = w.avg50 / 1.68 + 40;
  const double s1 = w.s1;

  const bool troughRsiRises = w.rsi > troughRsi;
  const bool trough3 = (s1 < lower + 50) & (troughPrice > w.price) & troughRsiRises;
  const bool trough2 = s1 < lower;
  const bool trough1 = (s1 > lower - 50) & (w.price > troughPrice) & troughRsiRises;
  const int troughCode = trough3 ? 3 : trough2 ? 2 : trough1 ? 1 : 0;

  const bool peakRsiFalls = peakRsi > w.rsi;
  const bool peak3 = (s1 > upper - 50) & (w.price > peakPrice) & peakRsiFalls;
  const bool peak2 = s1 > upper;
  const bool peak1 = (s1 < lower + 50) & (peakPrice > w.price) & peakRsiFalls;
  const int peakCode = peak3 ? -3 : peak2 ? -2 : peak1 ? -1 : 0;

  double* const rsiMemory = trough ? &troughRsi : &peakRsi;
  double* const priceMemory = trough ? &troughPrice : &peakPrice;
  *rsiMemory = w.rsi;
  *priceMemory = w.mid;
  return trough ? troughCode : peakCode;
}

void SwingPattern::forget() {
  troughRsi = 0;
  troughPrice = 0;
  peakRsi = 0;
  peakPrice = 0;
}

}  // namespace qvr
