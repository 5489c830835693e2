#include "components/swing_pattern.h"

namespace qvr {

int SwingPattern::grade(const SwingWindow& w) {
  const TurnHistory h = TurnHistory::of(w.s);
  if (!h.trough() && !h.peak()) return 0;
  return gradeTurn({w.rsi, w.price, w.mid}, bandsOf(w.s[1], w.avg50), h.trough());
}

// Each code is the first of its kind whose conditions all hold: 3 (or -3) before
// 2 (-2) before 1 (-1), else 0. The conditions are all evaluated, and the codes
// and memories picked by selection.
int SwingPattern::gradeTurn(const SwingTurn& w, unsigned bands, bool trough) {
  const bool belowLowerPlus50 = (bands & kBelowLowerPlus50) != 0;

  const bool troughRsiRises = w.rsi > troughRsi;
  const bool trough3 = belowLowerPlus50 & (troughPrice > w.price) & troughRsiRises;
  const bool trough2 = (bands & kBelowLower) != 0;
  const bool trough1 = ((bands & kAboveLowerMinus50) != 0) & (w.price > troughPrice) & troughRsiRises;
  const int troughCode = trough3 ? 3 : trough2 ? 2 : trough1 ? 1 : 0;

  const bool peakRsiFalls = peakRsi > w.rsi;
  const bool peak3 = ((bands & kAboveUpperMinus50) != 0) & (w.price > peakPrice) & peakRsiFalls;
  const bool peak2 = (bands & kAboveUpper) != 0;
  const bool peak1 = belowLowerPlus50 & (peakPrice > w.price) & peakRsiFalls;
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
