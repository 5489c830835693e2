// The Python package's batch loop: feeds whole arrays of bars to one instance and
// writes the chosen outputs after each bar into a preallocated array. The library
// is reached only through its own set-bar and value functions, handed in as
// pointers by the caller that loaded it. Python calls this through ctypes, which
// releases the GIL for the call: no Python runs per bar, and calls on different
// instances may run on different threads at once.
#include <cmath>
#include <cstdint>

#include "forming_bar.h"

using SetBarFunction = int (*)(int, int, int, int, double, double, double, double, double, double);
using ValueFunction = double (*)(int, int);

// One array per bar field, all of the same length; bar may be null (bar numbers
// are then 1, 2, ... in feeding order).
struct BarArrays {
  const int32_t* bar;
  const int32_t* date;
  const int32_t* time;
  const double* open;
  const double* high;
  const double* low;
  const double* close;
  const double* volume1;
  const double* volume2;
};

// The kinds of suspect row, in the order of KINDS in checks.py: a price or volume
// NaN or infinite, the high below the low, the open or close outside the range,
// a negative volume.
constexpr int kSuspectKinds = 4;

// What the loop finds in the bars as it reads them. The caller sets instant and
// inOrder; the loop sets the rest.
struct BarChecks {
  const int64_t* instant;  // each row's order key; null: made from its date and time
  int32_t inOrder;         // nonzero: bar times must go forward in feeding order
  int64_t outOfOrder;      // the feeding position of the first bar whose time does not, where the loop
                           // stopped without feeding it; else -1
  int64_t first[kSuspectKinds];  // the lowest suspect row of each kind, or -1
  int64_t count[kSuspectKinds];  // the rows of each kind among those fed
};

namespace {

// The order key of a date and time, as date_time_instants in frame.py makes it.
int64_t orderKey(int32_t date, int32_t time) {
  return static_cast<int64_t>(date) * (int64_t{1} << 32) + (static_cast<int64_t>(time) - INT32_MIN);
}

// The kinds of suspect row that row is, one bit each in the order of kSuspectKinds.
unsigned suspectKinds(const BarArrays& b, int64_t row) {
  const double o = b.open[row], h = b.high[row], l = b.low[row], c = b.close[row];
  const double v1 = b.volume1[row], v2 = b.volume2[row];
  const bool finite = std::isfinite(o) && std::isfinite(h) && std::isfinite(l) && std::isfinite(c) &&
                      std::isfinite(v1) && std::isfinite(v2);
  return static_cast<unsigned>(!finite) | static_cast<unsigned>(h < l) << 1 |
         static_cast<unsigned>((o < l) | (o > h) | (c < l) | (c > h)) << 2 |
         static_cast<unsigned>((v1 < 0) | (v2 < 0)) << 3;
}

// Whether the row is surely of no suspect kind, in fewer steps than suspectKinds
// and without a branch: the open and close in the range (so the high not below
// the low), volumes not negative (no comparison holds with NaN), and a finite sum
// (so every value finite; a sum that overflows leaves the row to suspectKinds).
bool plainBar(const BarArrays& b, int64_t row) {
  const double o = b.open[row], h = b.high[row], l = b.low[row], c = b.close[row];
  const double v1 = b.volume1[row], v2 = b.volume2[row];
  return (o >= l) & (o <= h) & (c >= l) & (c <= h) & (v1 >= 0) & (v2 >= 0) & std::isfinite(o + h + l + c + v1 + v2);
}

void noteSuspects(BarChecks& checks, unsigned kinds, int64_t row) {
  for (int k = 0; k < kSuspectKinds; ++k) {
    if ((kinds >> k & 1) != 0 && (checks.count[k]++ == 0 || row < checks.first[k])) checks.first[k] = row;
  }
}

template <bool kChecked>
void feed(SetBarFunction setBar, ValueFunction value, int id, const BarArrays& bars, int64_t count,
          const int64_t* rows, int32_t calls, const int32_t* outputs, int32_t outputCount, double* out,
          int64_t outStride, BarChecks* checks) {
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
      if (!plainBar(bars, row)) noteSuspects(*checks, suspectKinds(bars, row), row);
    }
    const int bar = bars.bar != nullptr ? bars.bar[row] : static_cast<int>(i + 1);
    if (calls > 1) {
      CsvBar b;
      b.bar = bar;
      b.date = bars.date[row];
      b.time = bars.time[row];
      b.open = bars.open[row];
      b.high = bars.high[row];
      b.low = bars.low[row];
      b.close = bars.close[row];
      b.volume1 = bars.volume1[row];
      b.volume2 = bars.volume2[row];
      for (int call = 1; call < calls; ++call) {
        const CsvBar f = formingBar(b, call, calls);
        setBar(id, f.bar, f.date, f.time, f.open, f.high, f.low, f.close, f.volume1, f.volume2);
      }
    }
    // The last call sends the bar itself.
    setBar(id, bar, bars.date[row], bars.time[row], bars.open[row], bars.high[row], bars.low[row], bars.close[row],
           bars.volume1[row], bars.volume2[row]);
    for (int32_t j = 0; j < outputCount; ++j) out[j * outStride + row] = value(id, outputs[j]);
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
  if (checks == nullptr) {
    feed<false>(setBar, value, id, *bars, count, rows, calls, outputs, outputCount, out, outStride, nullptr);
    return;
  }
  checks->outOfOrder = -1;
  for (int k = 0; k < kSuspectKinds; ++k) {
    checks->first[k] = -1;
    checks->count[k] = 0;
  }
  feed<true>(setBar, value, id, *bars, count, rows, calls, outputs, outputCount, out, outStride, checks);
}
