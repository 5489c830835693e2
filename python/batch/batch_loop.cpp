// The Python package's batch loop: feeds whole arrays of bars to one instance and
// writes the chosen outputs after each bar into a preallocated array. The library
// is reached only through its own set-bar and value functions, handed in as
// pointers by the caller that loaded it. Python calls this through ctypes, which
// releases the GIL for the call: no Python runs per bar, and calls on different
// instances may run on different threads at once.
#include <cstdint>

#include "bar_feed.h"

// What the loop finds in the bars as it reads them. The caller sets instant and
// inOrder; the loop sets the rest.
struct BarChecks {
  const int64_t* instant;  // each row's order key; null: made from its date and time
  int32_t inOrder;         // nonzero: bar times must go forward in feeding order
  int64_t outOfOrder;      // the feeding position of the first bar whose time does not, where the loop
                           // stopped without feeding it; else -1
  SuspectTally suspects;   // of the rows fed
  FailedCalls failures;    // of the rows fed
};

namespace {

template <bool kChecked>
void feed(SetBarFunction setBar, ValueFunction value, int id, const BarArrays& bars, int64_t count,
          const int64_t* rows, int32_t calls, const OutputSlots& slots, double* out, BarChecks* checks) {
  // Read once: the calls into the library might, for all the compiler knows, change them.
  const bool inOrder = kChecked && checks->inOrder != 0;
  const int64_t* const instant = kChecked ? checks->instant : nullptr;
  int64_t previous = 0;
  for (int64_t i = 0; i < count; ++i) {
    const int64_t row = rows != nullptr ? rows[i] : i;
    if constexpr (kChecked) {
      if (inOrder) {
        const int64_t key = instant != nullptr ? instant[row] : orderKey(bars.date[row], bars.time[row]);
        if (i > 0 && key <= previous) {
          checks->outOfOrder = i;
          return;
        }
        previous = key;
      }
      tallySuspects(checks->suspects, bars, row);
    }
    const int bar = bars.bar != nullptr ? bars.bar[row] : static_cast<int>(i + 1);
    const int result = feedRow(setBar, value, id, bars, row, bar, calls, slots, out + row);
    if constexpr (kChecked) noteFailure(checks->failures, row, result);
  }
}

}  // namespace

// Feeds count bars: row rows[i] of the arrays as the i-th bar (row i when rows is
// null), each as `calls` forming-bar calls, then reads output outputs[j] of that
// bar into out[j * outStride + row]. With checks (else null), also notes the
// suspect rows and, where asked, stops at the first bar out of time order. The
// caller guarantees that every row and output slot is inside its arrays.
extern "C" __attribute__((visibility("default"))) void qvr_batch_run(
    SetBarFunction setBar, ValueFunction value, int id, const BarArrays* bars, int64_t count, const int64_t* rows,
    int32_t calls, const int32_t* outputs, int32_t outputCount, double* out, int64_t outStride, BarChecks* checks) {
  const OutputSlots slots{outputs, outputCount, outStride};
  if (checks == nullptr) {
    feed<false>(setBar, value, id, *bars, count, rows, calls, slots, out, nullptr);
    return;
  }
  checks->outOfOrder = -1;
  clearFailures(checks->failures);
  clearTally(checks->suspects);
  feed<true>(setBar, value, id, *bars, count, rows, calls, slots, out, checks);
}
