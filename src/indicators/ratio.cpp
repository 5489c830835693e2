#include "indicators/ratio.h"

#include "components/range_location.h"
#include "core/catalog.h"

namespace qvr {

void Ratio::setParameter(int index, double value) {
  const ParamInfo* row = findParam(tables::kRatioParams, index);
  if (row == nullptr) return;
  const int32_t length = paramInt(*row, value);
  switch (index) {
    case 0: lookbackLength = length; break;
    case 1: sumLength = length; break;
    case 2: signalLength = length; break;
  }
}

void Ratio::reset() {
  for (const ParamInfo& row : tables::kRatioParams) setParameter(row.index, row.defaultValue);
  signal = 0.0;
}

int Ratio::calculate(bool newBar) {
  if (!newBar) return 0;
  // A flat market (no range at all) reads as the bottom of the scale.
  const double q = rangeLocation(*this, rangeSeries, positionSeries, lookbackLength, sumLength);
  ratioSeries.push(q * 100.0 - 50.0);
  signal = ratioSeries.average(signalLength);
  return 0;
}

double Ratio::value(int index) const {
  switch (index) {
    case 0: return ratioSeries.at(0);
    case 1: return signal;
    default: return 0.0;
  }
}

}  // namespace qvr
