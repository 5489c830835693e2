#pragma once

#include <cstdint>

#include "core/indicator.h"

namespace qvr {

// "RATIO": a slow stochastic centred on zero. The sum of the closes' distances
// above the lowest low over the sum of the high-low ranges, scaled to 0..100 and
// shifted by -50, with a simple moving average of it as the signal line.
// Computes once per new bar.
class Ratio : public Indicator {
 public:
  int32_t signalLength = 0;    // parameter 2
  int32_t sumLength = 0;       // parameter 1
  int32_t lookbackLength = 0;  // parameter 0
  double signal = 0;
  SeriesBuffer ratioSeries{kBarSeriesCapacity};
  SeriesBuffer rangeSeries{kBarSeriesCapacity};
  SeriesBuffer positionSeries{kBarSeriesCapacity};

  // The RATIO rows of the catalog; other indexes are ignored.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;
};

}  // namespace qvr
