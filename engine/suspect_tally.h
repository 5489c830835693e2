// The tally of suspect rows that a run gives back, by the host kit's rule for
// suspect bars (the kinds of checks.py's KINDS, in this order), and the rows
// whose set-bar calls failed.
#pragma once

#include <cstdint>

#include "core/bar_input.h"
#include "qvr/engine.h"
#include "suspect_bars.h"

namespace qvr::engine {

constexpr int kSuspectKinds = QVR_ENGINE_SUSPECT_KINDS;
static_assert(kSuspectKinds == kSuspectValueKinds);
using SuspectTally = QVR_EngineSuspects;

inline void clearTally(SuspectTally& tally) {
  for (int k = 0; k < kSuspectKinds; ++k) {
    tally.first[k] = -1;
    tally.count[k] = 0;
  }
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
