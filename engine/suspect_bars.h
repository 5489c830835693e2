// The rule for suspect bars: rows a person feeding bars should hear about, as
// the Python package's checks.py names them (KINDS, in this order).
#pragma once

#include <cmath>
#include <cstdint>

#include "core/bar_input.h"
#include "qvr/engine.h"

namespace qvr::engine {

constexpr int kSuspectKinds = QVR_ENGINE_SUSPECT_KINDS;
using SuspectTally = QVR_EngineSuspects;

inline void clearTally(SuspectTally& tally) {
  for (int k = 0; k < kSuspectKinds; ++k) {
    tally.first[k] = -1;
    tally.count[k] = 0;
  }
}

// The kinds of suspect row the bar is, one bit each: a price or volume NaN or
// infinite, the high below the low, the open or close outside the range, a
// negative volume.
inline unsigned suspectKinds(const BarInput& b) {
  const bool finite = std::isfinite(b.open) && std::isfinite(b.high) && std::isfinite(b.low) &&
                      std::isfinite(b.close) && std::isfinite(b.volume1) && std::isfinite(b.volume2);
  return static_cast<unsigned>(!finite) | static_cast<unsigned>(b.high < b.low) << 1 |
         static_cast<unsigned>((b.open < b.low) | (b.open > b.high) | (b.close < b.low) | (b.close > b.high)) << 2 |
         static_cast<unsigned>((b.volume1 < 0) | (b.volume2 < 0)) << 3;
}

// Whether the bar is surely of no suspect kind, in fewer steps than suspectKinds
// and without a branch: the open and close in the range (so the high not below
// the low), volumes not negative (no comparison holds with NaN), and a finite sum
// (so every value finite; a sum that overflows leaves the bar to suspectKinds).
inline bool plainBar(const BarInput& b) {
  return (b.open >= b.low) & (b.open <= b.high) & (b.close >= b.low) & (b.close <= b.high) & (b.volume1 >= 0) &
         (b.volume2 >= 0) & std::isfinite(b.open + b.high + b.low + b.close + b.volume1 + b.volume2);
}

// Counts row `row` in the tally when its bar is suspect.
inline void tallySuspects(SuspectTally& tally, const BarInput& b, int64_t row) {
  if (plainBar(b)) return;
  const unsigned kinds = suspectKinds(b);
  for (int k = 0; k < kSuspectKinds; ++k) {
    if ((kinds >> k & 1) != 0 && (tally.count[k]++ == 0 || row < tally.first[k])) tally.first[k] = row;
  }
}

// Adds the rows of another tally.
inline void mergeTally(SuspectTally& into, const SuspectTally& from) {
  for (int k = 0; k < kSuspectKinds; ++k) {
    if (from.count[k] == 0) continue;
    if (into.count[k] == 0 || from.first[k] < into.first[k]) into.first[k] = from.first[k];
    into.count[k] += from.count[k];
  }
}

// The rows whose set-bar calls returned nonzero: how many, and the lowest with its result.
struct FailedCalls {
  int64_t count = 0;
  int64_t firstRow = -1;
  int32_t firstResult = 0;

  void note(int64_t row, int result) {
    if (result == 0) return;
    if (count++ == 0 || row < firstRow) {
      firstRow = row;
      firstResult = result;
    }
  }

  void merge(const FailedCalls& from) {
    if (from.count == 0) return;
    if (count == 0 || from.firstRow < firstRow) {
      firstRow = from.firstRow;
      firstResult = from.firstResult;
    }
    count += from.count;
  }
};

}  // namespace qvr::engine
