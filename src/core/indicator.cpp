#include "core/indicator.h"

namespace qvr {

void Indicator::setParameter(int, double) {}
void Indicator::reset() {}
void Indicator::onBar(bool) {}

int Indicator::setBar(const BarInput& b, bool calculateRequested) {
  const double volume = b.volume1 + b.volume2;
  bool newBar = false;
  if (b.bar == currentBar) {
    dateSeries.setNewest(b.date);
    timeSeries.setNewest(b.time);
    openSeries.setNewest(b.open);
    highSeries.setNewest(b.high);
    lowSeries.setNewest(b.low);
    closeSeries.setNewest(b.close);
    volumeSeries.setNewest(volume);
    volume1Series.setNewest(b.volume1);
    volume2Series.setNewest(b.volume2);
  } else if (b.bar > currentBar) {
    const int64_t gap = static_cast<int64_t>(b.bar) - currentBar;
    dateSeries.pushRepeated(b.date, gap);
    timeSeries.pushRepeated(b.time, gap);
    openSeries.pushRepeated(b.open, gap);
    highSeries.pushRepeated(b.high, gap);
    lowSeries.pushRepeated(b.low, gap);
    closeSeries.pushRepeated(b.close, gap);
    volumeSeries.pushRepeated(volume, gap);
    volume1Series.pushRepeated(b.volume1, gap);
    volume2Series.pushRepeated(b.volume2, gap);
    currentBar = b.bar;
    newBar = true;
  }
  onBar(newBar);
  return calculateRequested ? calculate(newBar) : 0;
}

}  // namespace qvr
