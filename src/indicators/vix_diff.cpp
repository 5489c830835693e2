/*
 * Each new bar passes through four series in turn, each value pushed before the average that reads
 * it, so every average includes the current bar.
 */
#include "indicators/vix_diff.h"

namespace qvr {

int VixDiff::calculate(bool newBar) {
  // Leaving before any push keeps one entry per bar.
  if (!newBar) return 0;
  const bool newDay = dateSeries.at(0) != dateSeries.at(1);
  if (newDay) noteWarmupEvent(newDates, WarmupEvent::NewDate);
  const double flowReading = flow.update(*this, momentumLength, stochasticPeriods);
  const double midReading =
      midStochastic.update((closeSeries.at(0) + openSeries.at(0)) * 0.5, stochasticPeriods, newDay);
  midStochasticSeries.push(midReading);
  flowStochasticSeries.push(flowReading);
  const double difference =
      flowStochasticSeries.average(smoothingLength) - midStochasticSeries.average(smoothingLength);
  // A differenceLength of 1 averages this entry alone, giving an oscillator of 0.
  differenceSeries.push(difference);
  oscillator = difference - differenceSeries.average(differenceLength);
  oscillatorSeries.push(oscillator);
  signalValue = oscillatorSeries.average(signalLength);
  outputs[0] = oscillator;
  outputs[1] = signalValue;
  return 0;
}

}  // namespace qvr
