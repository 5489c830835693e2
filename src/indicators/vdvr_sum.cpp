#include "indicators/vdvr_sum.h"

#include <cmath>

#include "components/range_location.h"
#include "core/natural_log.h"

namespace qvr {

int VDVRSum::calculate(bool newBar) {
  const bool newDay = dateSeries.at(0) != dateSeries.at(1);
  if (newDay && newBar) noteWarmupEvent(newDates, WarmupEvent::NewDate);  // once a bar, updates or not
  const double location = rangeLocation(*this, rangeSeries, positionSeries, lookbackLength, ratioSumLength);

  // The log only of a positive volume; 0 or below is used as it is.
  double volume = volumeSeries.at(0);
  if (volume > 0) volume = naturalLog(volume);
  const double weight = stochastic.update((location - 0.5) * volume, stochasticPeriods, newDay);

  double up = 0;
  double down = 0;
  splitter.update(*this, newBar, volumeSumLength, 1, up, down);
  flowSeries.push(std::fabs(up * weight) - std::fabs(down * weight));
  result = flowSeries.average(averageLength);
  return 0;
}

}  // namespace qvr
