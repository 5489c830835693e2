#pragma once

#include <cstdint>

namespace qvr {

// The bars at which an indicator's warm-up events came: enough of them for the
// largest count a catalog row asks (at most 21 new dates), and the total.
struct WarmupEvents {
  static constexpr int kKept = 24;
  int32_t count = 0;
  int32_t bars[kKept] = {};  // bars[k - 1]: the bar of event k

  void note(int32_t bar) {
    if (count < kKept) bars[count] = bar;
    if (count < INT32_MAX) ++count;
  }
  // Bars from event k on, its own bar the first (k from 1 to count, at most kKept).
  int64_t barsSince(int64_t k, int32_t currentBar) const {
    return k <= kKept ? static_cast<int64_t>(currentBar) - bars[k - 1] + 1 : 0;
  }
};

}  // namespace qvr
