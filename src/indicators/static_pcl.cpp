#include "indicators/static_pcl.h"

namespace qvr {

void StaticPCL::reset() {
  dayHigh = 0.0;
  dayLow = 1e20;
}

// No parameters: the count of the catalog row is a number.
bool StaticPCL::outputDefined(int index) const {
  const OutputInfo* row = findOutput(tables::kStaticPclOutputs, index);
  return row == nullptr || warmupDone(
                               row->warmup, [](int) { return 0.0; }, currentBar, newDates.count,
                               [&](int64_t k) { return newDates.barsSince(k, currentBar); });
}

int StaticPCL::calculate(bool newBar) {
  if (!newBar) return 0;
  if (dateSeries.at(0) == dateSeries.at(1)) {
    if (highSeries.at(0) > dayHigh) dayHigh = highSeries.at(0);
    if (lowSeries.at(0) < dayLow) dayLow = lowSeries.at(0);
    return 0;
  }
  newDates.note(currentBar);
  levels.compute(dayHigh, dayLow, closeSeries.at(1), openSeries.at(0));
  dayHigh = highSeries.at(0);
  dayLow = lowSeries.at(0);
  return 0;
}

}  // namespace qvr
