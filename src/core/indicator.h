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

  // Output index: a read of what the last calculation stored, nothing computed.
  double value(int index) const {
    const uint32_t i = static_cast<uint32_t>(index);
    if (i < outputs_.count0) return outputs_.run0[i];
    const uint32_t j = i - outputs_.first1;
    if (j < outputs_.count1) return outputs_.run1[j];
    return *outputs_.outside;
  }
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

 protected:
  static constexpr double kOutputZero = 0.0;
  static constexpr double kOutputMinusOne = -1.0;

  // Where value reads, set once by the constructor of a derived class: outputs
  // 0..count0 - 1 in run0, outputs first1..first1 + count1 - 1 in run1, and
  // *outside for every other index (negative ones included). The arrays are
  // members of the instance, kept up to date by its calculation.
  void setOutputs(const double* run0, uint32_t count0, const double* outside = &kOutputZero,
                  const double* run1 = nullptr, uint32_t first1 = 0, uint32_t count1 = 0) {
    outputs_ = {run0, run1, outside, count0, first1, count1};
  }

 private:
  struct OutputView {
    const double* run0 = nullptr;
    const double* run1 = nullptr;
    const double* outside = &kOutputZero;
    uint32_t count0 = 0;
    uint32_t first1 = 0;
    uint32_t count1 = 0;
  };
  OutputView outputs_;
};

}  // namespace qvr
