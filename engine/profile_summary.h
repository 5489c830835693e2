// A profile's summary (QVR_ENGINE_SUMMARY_ROWS rows) from an instance's
// outputs after a bar, in place of its buckets and marks bar by bar.
#pragma once

#include <cstdint>
#include <limits>

#include "qvr/engine.h"
#include "summary_steps.h"

namespace qvr::engine {

// The outputs the summary of p reads after each bar: the window's low and high,
// the buckets, then the marks.
constexpr int64_t profileReads(const QVR_EngineProfile& p) { return 2 + 2 * int64_t{p.bucketCount}; }

// Whether p names its outputs within int32 and the reads of a lane of `outputs`
// outputs and p stay countable in int32.
constexpr bool soundProfile(const QVR_EngineProfile& p, int32_t outputs) {
  return p.bucketCount >= 1 && p.firstBucket <= INT32_MAX - (p.bucketCount - 1) &&
         p.firstMark <= INT32_MAX - (p.bucketCount - 1) && outputs + profileReads(p) <= INT32_MAX;
}

// The summary of a profile of n buckets into out[k * stride], k <
// QVR_ENGINE_SUMMARY_ROWS, from its window and buckets[j] and marks[j], j < n.
// The fullest bucket is the first NaN or else the first of the largest (as
// numpy's argmax finds it); the edges are low + j * step with step = (high -
// low) / n, in doubles. A mark equals 1.0 or 2.0 exactly where its bits are theirs.
inline void summarise(int32_t n, double low, double high, const double* buckets, const double* marks, double* out,
                      int64_t stride) {
  const SummarySteps& steps = summarySteps();
  const int32_t peak = steps.fullest(buckets, n);
  if (peak < 0) {  // a masked row stays masked
    for (int k = 0; k < QVR_ENGINE_SUMMARY_ROWS; ++k) out[k * stride] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const int32_t peaks = steps.countOf(marks, n, 2.0);
  const int32_t below = steps.lastUpTo(marks, peak, 1.0), above = steps.firstFrom(marks, peak, n, 1.0);
  const double step = (high - low) / static_cast<double>(n);
  out[0] = low + static_cast<double>(peak) * step;
  out[stride] = static_cast<double>(peaks);
  out[2 * stride] = below >= 0 ? low + static_cast<double>(below) * step : low;
  out[3 * stride] = above < n ? low + static_cast<double>(above) * step : high;
}

}  // namespace qvr::engine
