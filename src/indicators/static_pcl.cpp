/*
 * Tracks a day's high and low across bars of equal date and turns them into levels when the date
 * changes.
 */
#include "indicators/static_pcl.h"

namespace qvr {

void StaticPCL::reset() {
  dayHigh = 0.0;
  dayLow = 1e20;
}

int StaticPCL::calculate(bool newBar) {
  if (!newBar) return 0;
  if (dateSeries.at(0) == dateSeries.at(1)) {
    if (highSeries.at(0) > dayHigh) dayHigh = highSeries.at(0);
    if (lowSeries.at(0) < dayLow) dayLow = lowSeries.at(0);
    return 0;
  }
  levels.compute(dayHigh, dayLow, closeSeries.at(1), openSeries.at(0));
  // Only after compute has read the old extremes may the new day's first bar replace them.
  dayHigh = highSeries.at(0);
  dayLow = lowSeries.at(0);
  return 0;
}

}  // namespace qvr
