// A profile's summary (QVR_ENGINE_SUMMARY_ROWS rows) from an instance's
// outputs after a bar, in place of its buckets and marks bar by bar.
#pragma once

#include <algorithm>
#include <bit>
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

// Whether mark equals `value`, a double neither zero nor NaN: exactly where their bits are the same.
inline bool markIs(double mark, double value) {
  return std::bit_cast<uint64_t>(mark) == std::bit_cast<uint64_t>(value);
}

// How many of marks[0..n-1] equal `value` (as markIs), four at a time.
inline int32_t marksOf(const double* marks, int32_t n, double value) {
  int32_t a = 0, b = 0, c = 0, d = 0, j = 0;
  for (; j + 4 <= n; j += 4) {
    a += markIs(marks[j], value) ? 1 : 0;
    b += markIs(marks[j + 1], value) ? 1 : 0;
    c += markIs(marks[j + 2], value) ? 1 : 0;
    d += markIs(marks[j + 3], value) ? 1 : 0;
  }
  for (; j < n; ++j) a += markIs(marks[j], value) ? 1 : 0;
  return a + b + c + d;
}

// The summary of a profile of n buckets into out[k * stride], k <
// QVR_ENGINE_SUMMARY_ROWS, from its window and buckets[j] and marks[j], j < n.
// The fullest bucket is the first NaN or else the first of the largest (as
// numpy's argmax finds it); the edges are low + j * step with step = (high -
// low) / n, in doubles.
inline void summarise(int32_t n, double low, double high, const double* buckets, const double* marks, double* out,
                      int64_t stride) {
  int32_t peak = 0;
  double most = buckets[0];
  if (std::isnan(most)) {
    if (std::all_of(buckets, buckets + n, [](double v) { return std::isnan(v); })) {  // a masked row stays masked
      for (int k = 0; k < QVR_ENGINE_SUMMARY_ROWS; ++k) out[k * stride] = std::numeric_limits<double>::quiet_NaN();
      return;
    }
  } else {
    for (int32_t j = 1; j < n; ++j) {
      if (!(buckets[j] <= most)) {  // larger, or NaN
        most = buckets[j];
        peak = j;
        if (std::isnan(most)) break;
      }
    }
  }
  const int32_t peaks = marksOf(marks, n, 2);
  int32_t below = peak, above = peak;
  while (below >= 0 && !markIs(marks[below], 1)) --below;
  while (above < n && !markIs(marks[above], 1)) ++above;
  const double step = (high - low) / static_cast<double>(n);
  out[0] = low + static_cast<double>(peak) * step;
  out[stride] = static_cast<double>(peaks);
  out[2 * stride] = below >= 0 ? low + static_cast<double>(below) * step : low;
  out[3 * stride] = above < n ? low + static_cast<double>(above) * step : high;
}

}  // namespace qvr::engine
