// A profile's summary (QVR_ENGINE_SUMMARY_ROWS rows) from an instance's
// outputs after a bar, in place of its buckets and marks bar by bar.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "qvr/engine.h"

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

// The summary of p into out[k * stride], k < QVR_ENGINE_SUMMARY_ROWS, its
// outputs read as read(place, index): output `index`, the place-th of the
// profileReads, each read once after every bar. The fullest bucket is the first
// NaN or else the first of the largest; the edges are low + j * step with step
// = (high - low) / bucketCount, in doubles.
template <typename Read>
void summarise(const QVR_EngineProfile& p, Read&& read, double* out, int64_t stride) {
  const int32_t n = p.bucketCount;
  const double low = read(0, p.windowLow), high = read(1, p.windowHigh);
  int32_t peak = 0;
  double most = -std::numeric_limits<double>::infinity();
  bool nan = false, number = false;
  for (int32_t j = 0; j < n; ++j) {
    const double v = read(2 + j, p.firstBucket + j);
    if (std::isnan(v)) {
      if (!nan) peak = j;
      nan = true;
    } else {
      number = true;
      if (!nan && v > most) {
        most = v;
        peak = j;
      }
    }
  }
  int32_t below = -1, above = n, peaks = 0;
  for (int32_t j = 0; j < n; ++j) {
    const double mark = read(2 + n + j, p.firstMark + j);
    peaks += mark == 2 ? 1 : 0;
    if (mark == 1) {
      if (j <= peak) below = j;
      if (j >= peak && above == n) above = j;
    }
  }
  if (!number) {  // a masked row stays masked
    for (int k = 0; k < QVR_ENGINE_SUMMARY_ROWS; ++k) out[k * stride] = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  const double step = (high - low) / static_cast<double>(n);
  out[0] = low + static_cast<double>(peak) * step;
  out[stride] = static_cast<double>(peaks);
  out[2 * stride] = below >= 0 ? low + static_cast<double>(below) * step : low;
  out[3 * stride] = above < n ? low + static_cast<double>(above) * step : high;
}

}  // namespace qvr::engine
