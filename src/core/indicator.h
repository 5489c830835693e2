#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/bar_input.h"
#include "core/output_cells.h"
#include "core/series_buffer.h"

namespace qvr {

inline constexpr int kBarSeriesCapacity = 300;
inline constexpr int kDateSeriesCapacity = 10;
inline constexpr int kSymbolTextLength = 49;
inline constexpr int kStatusTextSize = 1024;

// The bar series live inside the instance: their capacities are fixed.
using BarSeries = FixedSeries<kBarSeriesCapacity>;
using DateSeries = Ring<int32_t, InlineStorage<int32_t, kDateSeriesCapacity>>;

// What an indicator takes from the bar feed beyond open, high, low and close,
// which every indicator reads: an indicator names what it takes, and the feed
// does only that. The series it does not fill keep their zeros.
enum FeedUse : unsigned {
  kPricesOnly = 0,
  kVolumes = 1,    // volumeSeries, volume1Series and volume2Series filled
  kDates = 2,      // dateSeries and timeSeries filled
  kBarNotice = 4,  // onBar told of every bar, calculated or not
  kWholeFeed = kVolumes | kDates | kBarNotice,
};

// Base of every indicator: the history of the fed bars as nine parallel series
// (element 0 is the newest bar) and the bar feed that fills those the indicator
// takes. The price and volume series it takes always move together, and so do
// the date and time series: a new bar finds the next head once per capacity.
//
// Members of derived classes are zero (or their documented start value) before
// reset() runs: every member has a default initialiser.
class Indicator {
 public:
  // uses: the FeedUse parts the indicator takes.
  explicit Indicator(unsigned uses = kWholeFeed) : uses_(uses) {}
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
  // Outputs first..first + count - 1 as the one array value reads them from, where they lie in one run of
  // it; null where they do not (then value reads each).
  const double* outputRun(int first, int count) const {
    const uint32_t i = static_cast<uint32_t>(first), n = static_cast<uint32_t>(count);
    if (count <= 0) return nullptr;
    if (i < outputs_.count0) return n <= outputs_.count0 - i ? outputs_.run0 + i : nullptr;
    const uint32_t j = i - outputs_.first1;
    return j < outputs_.count1 && n <= outputs_.count1 - j ? outputs_.run1 + j : nullptr;
  }
  // Has the bar feed do all it can, whatever the indicator takes: a test sets
  // it on one of two instances to show that the outputs do not change.
  void useWholeFeedForTesting() { uses_ = kWholeFeed; }
  virtual void setParameter(int index, double value);
  // What parameter index holds now, as its rule stored it: NaN for an index
  // without a row and for a one-way request, which stores nothing.
  virtual double parameterValue(int index) const;
  virtual void reset();
  virtual int calculate(bool newBar) = 0;
  virtual void onBar(bool newBar);
  // Whether output `index` holds a defined value after the newest calculation: false while its
  // window is still filling or the event it waits for has not come yet. The answer is that of the
  // output's warm-up row in the key's catalog, so outputs with equal rows answer alike.
  virtual bool outputDefined(int /*index*/) const { return true; }

  // Stores b as a new bar (a higher bar number; skipped numbers are filled with
  // copies of b), as an update of the newest bar (the same number) or not at all
  // (a lower number), tells onBar, then calculates if asked to.
  int setBar(const BarInput& b, bool calculateRequested) {
    bool newBar = false;
    if (b.bar == currentBar) {
      storeNewest(b);
    } else if (b.bar > currentBar) {
      const int64_t gap = static_cast<int64_t>(b.bar) - currentBar;
      if (gap == 1)
        pushBar(b);
      else  // a copy, so that b itself stays in registers on the common paths
        pushRepeated({b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2}, gap);
      currentBar = b.bar;
      newBar = true;
    }
    if (uses_ & kBarNotice) onBar(newBar);
    return calculateRequested ? calculate(newBar) : 0;
  }

  int32_t id = 0;
  int32_t currentBar = 0;
  char symbolText[kSymbolTextLength + 1] = {};
  char statusText[kStatusTextSize] = {};

  // Element 0 of openSeries and closeSeries once more, which the swing keys
  // read first on every bar: apart from the series, they are one store and one
  // load from the bar to the calculation, where a series adds its head between.
  double newestOpen = 0;
  double newestClose = 0;
  BarSeries openSeries;
  BarSeries highSeries;
  BarSeries lowSeries;
  BarSeries closeSeries;
  BarSeries volumeSeries;
  BarSeries volume1Series;
  BarSeries volume2Series;
  DateSeries dateSeries;
  DateSeries timeSeries;

 protected:
  static constexpr double kOutputZero = 0.0;
  static constexpr double kOutputMinusOne = -1.0;

  // Where value reads, set once by the constructor of a derived class: outputs
  // 0..run0.size() - 1 in run0, outputs first1..first1 + count1 - 1 in run1, and
  // *outside for every other index (negative ones included). The arrays are
  // members of the instance, kept up to date by its calculation. Only the first
  // own cells of run0 are the key's outputs: the others (see outputCells) are
  // set to *outside here and never written again.
  void setOutputs(std::span<double> run0, std::size_t own, const double* outside = &kOutputZero,
                  const double* run1 = nullptr, uint32_t first1 = 0, uint32_t count1 = 0) {
    std::fill(run0.begin() + static_cast<std::ptrdiff_t>(own), run0.end(), *outside);
    outputs_ = {run0.data(), run1, outside, static_cast<uint32_t>(run0.size()), first1, count1};
  }

 private:
  void storeNewestPrices(const BarInput& b) {
    newestOpen = b.open;
    newestClose = b.close;
  }

  void storeNewest(const BarInput& b) {
    if (uses_ & kDates) {
      dateSeries.setNewest(b.date);
      timeSeries.setNewest(b.time);
    }
    storeNewestPrices(b);
    openSeries.setNewest(b.open);
    highSeries.setNewest(b.high);
    lowSeries.setNewest(b.low);
    closeSeries.setNewest(b.close);
    if (uses_ & kVolumes) {
      volumeSeries.setNewest(b.volume1 + b.volume2);
      volume1Series.setNewest(b.volume1);
      volume2Series.setNewest(b.volume2);
    }
  }

  void pushBar(const BarInput& b) {
    if (uses_ & kDates) {
      const int dateHead = dateSeries.nextHead();
      dateSeries.pushAt(dateHead, b.date);
      timeSeries.pushAt(dateHead, b.time);
    }
    storeNewestPrices(b);
    const int head = openSeries.nextHead();
    openSeries.pushAt(head, b.open);
    highSeries.pushAt(head, b.high);
    lowSeries.pushAt(head, b.low);
    closeSeries.pushAt(head, b.close);
    if (uses_ & kVolumes) {
      volumeSeries.pushAt(head, b.volume1 + b.volume2);
      volume1Series.pushAt(head, b.volume1);
      volume2Series.pushAt(head, b.volume2);
    }
  }

  // gap new bars, all copies of b.
  void pushRepeated(const BarInput& b, int64_t gap);

  struct OutputView {
    const double* run0 = nullptr;
    const double* run1 = nullptr;
    const double* outside = &kOutputZero;
    uint32_t count0 = 0;
    uint32_t first1 = 0;
    uint32_t count1 = 0;
  };
  OutputView outputs_;
  unsigned uses_;
};

}  // namespace qvr
