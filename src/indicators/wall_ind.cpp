#include "indicators/wall_ind.h"

#include <cmath>

namespace qvr {

// Called once, at creation: the score, the running values and previousClose
// start at 0 from their initialisers.
void WallInd::reset() {
  applyDefaults();
  wallValid = false;
  wallLow = wallHigh = 0.0;
  publish();
}

int WallInd::calculate(bool newBar) {
  if (!newBar) return 0;
  const bool ends = wallMode == 0 ? dateSeries.at(0) != dateSeries.at(1) : range.swingEnds(*this);
  if (ends) {
    noteWarmupEvent(rangeEnds, WarmupEvent::RangeEnd);
    closeRange();
    range.restart(*this);
  } else {
    range.widen(*this);
  }
  previousClose = closeSeries.at(0);
  return 0;
}

// The references: P, the pivot of the closed range with the previous close; Q,
// its pivot with the new open; the previous close; the new open. The score is
// 100 times the product of their largest and their mean deviation from P, both
// in percent of the close (or absolute for a close of 0).
void WallInd::closeRange() {
  const double O = openSeries.at(0);
  const double C0 = closeSeries.at(0);
  const double Hs = range.runningHigh, Ls = range.runningLow, Cp = previousClose;
  const double P = (Cp + (Hs + Ls)) / 3;
  const double Q = ((Hs + Ls) + O) / 3;
  const double k = C0 == 0 ? 1.0 : 100 / C0;
  const double d1 = std::fabs(P - Q), d2 = std::fabs(P - Cp), d3 = std::fabs(P - O);
  double m = d1;
  if (d2 > m) m = d2;
  if (d3 > m) m = d3;
  const double a = ((d2 + d3) + d1) / 3;
  const double score = ((m * k) * 100) * (a * k);

  double lo = O, hi = O;
  for (const double x : {P, Cp, Q}) {
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }

  if (wallMode == 0 || wallLimit >= score) {
    wallLow = lo;
    wallHigh = hi;
    wallScore = score;
  }
  wallValid = wallLimit >= wallScore;
  publish();
}

void WallInd::publish() {
  outputs[0] = wallValid ? wallLow : 0.0;
  outputs[1] = wallValid ? wallHigh : 0.0;
  outputs[2] = wallValid ? wallScore : 0.0;
}

}  // namespace qvr
