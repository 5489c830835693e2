/*
 * Supplies the do-nothing defaults of the optional virtual methods, and the path setBar takes when
 * bar numbers skip.
 */
#include "core/indicator.h"

#include <limits>

namespace qvr {

void Indicator::setParameter(int, double) {}
double Indicator::parameterValue(int) const { return std::numeric_limits<double>::quiet_NaN(); }
void Indicator::reset() {}
void Indicator::onBar(bool) {}

void Indicator::pushRepeated(const BarInput& b, int64_t gap) {
  if (uses_ & kDates) {
    dateSeries.pushRepeated(b.date, gap);
    timeSeries.pushRepeated(b.time, gap);
  }
  storeNewestPrices(b);
  // Equal capacities and one gap keep these heads equal, as pushBar's shared head requires; a gap
  // of 400 pushes 300 times.
  openSeries.pushRepeated(b.open, gap);
  highSeries.pushRepeated(b.high, gap);
  lowSeries.pushRepeated(b.low, gap);
  closeSeries.pushRepeated(b.close, gap);
  if (uses_ & kVolumes) {
    volumeSeries.pushRepeated(b.volume1 + b.volume2, gap);
    volume1Series.pushRepeated(b.volume1, gap);
    volume2Series.pushRepeated(b.volume2, gap);
  }
}

}  // namespace qvr
