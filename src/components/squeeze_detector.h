#pragma once

#include <cstdint>

#include "core/series_buffer.h"

namespace qvr {

inline constexpr int kSqueezeCapacity = 100;

// Squeeze test: a standard-deviation band of the bar's average price
// (open + high + low + close) / 4 lying inside an average-true-range channel,
// both centred on the mean of that average price over the newest `length` bars.
struct SqueezeDetector {
  bool squeezeOn = false;
  int32_t length = 10;
  double bandFactor = 1.5;
  double channelFactor = 1.5;
  double previousClose = 0;
  SeriesBuffer averagePriceSeries{kSqueezeCapacity};
  SeriesBuffer trueRangeSeries{kSqueezeCapacity};

  // Stores the settings, clears the flag and restarts the previous close at 0.0;
  // the series keep their contents.
  void configure(int32_t windowLength, double band, double channel);

  void update(double open, double high, double low, double close);

  // The window every statistic reads: `length` brought into 1..100, the capacity
  // of the series, so that no window wraps onto itself or loops beyond them.
  int window() const;
};

}  // namespace qvr
