#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "bars_csv.h"

// The kinds of suspect bar that its values alone make it, in the order of the
// reports: a price or volume NaN or infinite, the high below the low, the open
// or close outside the range, a negative volume.
enum SuspectValueKind { kNotFinite, kHighBelowLow, kOutsideRange, kNegativeVolume, kSuspectValueKinds };

// The kinds of SuspectValueKind that bar b is, one bit each.
template <class Bar>
unsigned suspectKinds(const Bar& b) {
  const bool finite = std::isfinite(b.open) && std::isfinite(b.high) && std::isfinite(b.low) &&
                      std::isfinite(b.close) && std::isfinite(b.volume1) && std::isfinite(b.volume2);
  return static_cast<unsigned>(!finite) << kNotFinite | static_cast<unsigned>(b.high < b.low) << kHighBelowLow |
         static_cast<unsigned>((b.open < b.low) | (b.open > b.high) | (b.close < b.low) | (b.close > b.high))
             << kOutsideRange |
         static_cast<unsigned>((b.volume1 < 0) | (b.volume2 < 0)) << kNegativeVolume;
}

// Whether b is surely of no suspect kind, in fewer steps than suspectKinds and
// without a branch: the open and close in the range (so the high not below the
// low), volumes not negative (no comparison holds with NaN), and a finite sum (so
// every value finite; a sum that overflows leaves the bar to suspectKinds).
template <class Bar>
bool plainBar(const Bar& b) {
  return (b.open >= b.low) & (b.open <= b.high) & (b.close >= b.low) & (b.close <= b.high) & (b.volume1 >= 0) &
         (b.volume2 >= 0) & std::isfinite(b.open + b.high + b.low + b.close + b.volume1 + b.volume2);
}

// Rows a person replaying a file should hear about. The library computes on
// them as on any other; this only counts them, by kind, with the first place
// each kind was seen. The kinds and their words are those of the Python
// package's check, a time going backwards and a bar number that the library's
// bar feed drops besides.
class SuspectBars {
 public:
  // Looks at the next bar, read at where ("FILE:LINE"). Returns what is
  // suspect about it (the first kind, in the order of the report), or null.
  const char* check(const HostBar& bar, const std::string& where);

  // One line per kind seen: "warning: N rows with KIND, the first at FILE:LINE".
  void report(std::ostream& out, const std::string& prefix) const;

 private:
  enum Kind { kEarlierTime = kSuspectValueKinds, kDroppedBar, kKindCount };
  struct Tally {
    int64_t count = 0;
    std::string first;
  };
  std::array<Tally, kKindCount> tallies_;
  bool hasPrevious_ = false;
  int previousDate_ = 0;
  int previousTime_ = 0;
  int newestBar_ = 0;  // the feed's newest bar number, 0 before the first
};
