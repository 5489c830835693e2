#pragma once

#include <cstdint>

#include "core/bar_input.h"
#include "core/series_buffer.h"

namespace qvr {

inline constexpr int kBarSeriesCapacity = 300;
inline constexpr int kDateSeriesCapacity = 10;
inline constexpr int kSymbolTextLength = 49;
inline constexpr int kStatusTextSize = 1024;

// Base of every indicator: the history of the fed bars as nine parallel series
// (element 0 is the newest bar) and the bar feed that fills them.
//
// Members of derived classes are zero (or their documented start value) before
// reset() runs: every member has a default initialiser.
class Indicator {
 public:
  Indicator() = default;
  Indicator(const Indicator&) = delete;
  Indicator& operator=(const Indicator&) = delete;
  virtual ~Indicator() = default;

  virtual double value(int index) const = 0;
  virtual void setParameter(int index, double value);
  virtual void reset();
  virtual int calculate(bool newBar) = 0;
  virtual void onBar(bool newBar);

  // Stores b as a new bar (a higher bar number; skipped numbers are filled with
  // copies of b), as an update of the newest bar (the same number) or not at all
  // (a lower number), tells onBar, then calculates if asked to.
  int setBar(const BarInput& b, bool calculateRequested);

  int32_t id = 0;
  int32_t currentBar = 0;
  char symbolText[kSymbolTextLength + 1] = {};
  char statusText[kStatusTextSize] = {};

  SeriesBuffer openSeries{kBarSeriesCapacity};
  SeriesBuffer highSeries{kBarSeriesCapacity};
  SeriesBuffer lowSeries{kBarSeriesCapacity};
  SeriesBuffer closeSeries{kBarSeriesCapacity};
  SeriesBuffer volumeSeries{kBarSeriesCapacity};
  SeriesBuffer volume1Series{kBarSeriesCapacity};
  SeriesBuffer volume2Series{kBarSeriesCapacity};
  IntSeriesBuffer dateSeries{kDateSeriesCapacity};
  IntSeriesBuffer timeSeries{kDateSeriesCapacity};
};

}  // namespace qvr
