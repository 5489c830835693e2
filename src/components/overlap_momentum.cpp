/*
 * Each update computes a momentum value from the newest bars, or repeats lastValue early in an
 * intraday day, and feeds it to the stochastic, where a date change opens a new period.
 */
#include "components/overlap_momentum.h"

#include <climits>

#include "core/indicator.h"

namespace qvr {

double OverlapMomentum::update(const Indicator& owner, int32_t momentumLength, int32_t periodCount) {
  const int32_t d0 = owner.dateSeries.at(0);
  const int32_t d1 = owner.dateSeries.at(1);
  const bool newDay = d0 != d1;
  if (newDay) barsToday = 0;
  if (barsToday < INT32_MAX) barsToday = barsToday + 1;

  // Bars of their own day each (daily bars) are never held.
  double v = lastValue;
  // With momentumLength 3, a day's first two updates hold and the third computes.
  const bool held = barsToday < momentumLength && (d0 == d1 || d1 == owner.dateSeries.at(2));
  if (!held) {
    const double h0 = owner.highSeries.at(0);
    const double l0 = owner.lowSeries.at(0);
    const double h1 = owner.highSeries.at(1);
    const double l1 = owner.lowSeries.at(1);
    // A bar of 10..14 after one of 12..18 shares 12..14: ratio 2 / 4 = 0.5.
    const double top = h0 > h1 ? h1 : h0;
    const double bottom = l1 > l0 ? l1 : l0;
    // Negative when the two ranges do not touch.
    const double ratio = l0 == h0 ? 0.0 : (top - bottom) / (h0 - l0);
    v = ((owner.closeSeries.at(0) - owner.closeSeries.at(momentumLength)) * ratio) * owner.volumeSeries.at(0);
  }
  lastValue = v;
  return stochastic.update(v, periodCount, newDay);
}

}  // namespace qvr
