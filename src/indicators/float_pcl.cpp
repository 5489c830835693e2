#include "indicators/float_pcl.h"

#include "core/catalog.h"

namespace qvr {

void FloatPCL::setParameter(int index, double value) {
  const ParamInfo* p = findParam(tables::kFloatPclParams, index);
  if (p == nullptr) return;
  const int v = paramInt(*p, value);
  if (index == 0) {
    range.setSwingLength(v);
  } else {
    range.signalLevel = v;
  }
}

void FloatPCL::reset() {
  range.detector.setLength(5);
  range.signalLevel = 1;
  range.runningHigh = 0.0;
  range.runningLow = 0.0;
}

// The bar that ends a range does not enter it; it opens the next one.
int FloatPCL::calculate(bool newBar) {
  if (!newBar) return 0;
  if (!range.swingEnds(*this)) {
    range.widen(*this);
    return 0;
  }
  levels.compute(range.runningHigh, range.runningLow, closeSeries.at(1), openSeries.at(0));
  range.restart(*this);
  return 0;
}

double FloatPCL::value(int index) const {
  return index >= 0 && index < 10 ? levels.values[index] : 0.0;
}

}  // namespace qvr
