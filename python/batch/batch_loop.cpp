// The Python package's batch loop: feeds whole arrays of bars to one instance and
// writes the chosen outputs after each bar into a preallocated array. The library
// is reached only through its own set-bar and value functions, handed in as
// pointers by the caller that loaded it. Python calls this through ctypes, which
// releases the GIL for the call: no Python runs per bar, and calls on different
// instances may run on different threads at once.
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

// Feeds count bars: row rows[i] of the arrays as the i-th bar (row i when rows is
// null), each as `calls` forming-bar calls, then reads output outputs[j] of that
// bar into out[j * outStride + row]. The caller guarantees that every row and
// output slot is inside its arrays.
extern "C" __attribute__((visibility("default"))) void qvr_batch_run(
    SetBarFunction setBar, ValueFunction value, int id, const BarArrays* bars, int64_t count, const int64_t* rows,
    int32_t calls, const int32_t* outputs, int32_t outputCount, double* out, int64_t outStride) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t row = rows != nullptr ? rows[i] : i;
    const int bar = bars->bar != nullptr ? bars->bar[row] : static_cast<int>(i + 1);
    if (calls > 1) {
      CsvBar b;
      b.bar = bar;
      b.date = bars->date[row];
      b.time = bars->time[row];
      b.open = bars->open[row];
      b.high = bars->high[row];
      b.low = bars->low[row];
      b.close = bars->close[row];
      b.volume1 = bars->volume1[row];
      b.volume2 = bars->volume2[row];
      for (int call = 1; call < calls; ++call) {
        const CsvBar f = formingBar(b, call, calls);
        setBar(id, f.bar, f.date, f.time, f.open, f.high, f.low, f.close, f.volume1, f.volume2);
      }
    }
    // The last call sends the bar itself.
    setBar(id, bar, bars->date[row], bars->time[row], bars->open[row], bars->high[row], bars->low[row],
           bars->close[row], bars->volume1[row], bars->volume2[row]);
    for (int32_t j = 0; j < outputCount; ++j) out[j * outStride + row] = value(id, outputs[j]);
  }
}
