// What both batch loops do with one row: check it, send it to an instance (as one
// call, or as the calls of a forming bar) and read the chosen outputs after it.
#pragma once

#include <cmath>
#include <cstdint>

#include "forming_bar.h"

using InitFunction = int (*)(const char*, const char*, const char*);
using SetParameterFunction = int (*)(int, int, double);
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

// The suspect rows seen: of each kind, the lowest row and the count.
struct SuspectTally {
  int64_t first[kSuspectKinds];  // -1 while none is seen
  int64_t count[kSuspectKinds];
};

inline void clearTally(SuspectTally& tally) {
  for (int k = 0; k < kSuspectKinds; ++k) {
    tally.first[k] = -1;
    tally.count[k] = 0;
  }
}

// The order key of a date and time, as date_time_instants in frame.py makes it.
inline int64_t orderKey(int32_t date, int32_t time) {
  return static_cast<int64_t>(date) * (int64_t{1} << 32) + (static_cast<int64_t>(time) - INT32_MIN);
}

// The kinds of suspect row that row is, one bit each in the order of kSuspectKinds.
inline unsigned suspectKinds(const BarArrays& b, int64_t row) {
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
inline bool plainBar(const BarArrays& b, int64_t row) {
  const double o = b.open[row], h = b.high[row], l = b.low[row], c = b.close[row];
  const double v1 = b.volume1[row], v2 = b.volume2[row];
  return (o >= l) & (o <= h) & (c >= l) & (c <= h) & (v1 >= 0) & (v2 >= 0) & std::isfinite(o + h + l + c + v1 + v2);
}

// Counts the row in the tally when it is suspect.
inline void tallySuspects(SuspectTally& tally, const BarArrays& b, int64_t row) {
  if (plainBar(b, row)) return;
  const unsigned kinds = suspectKinds(b, row);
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

// The rows whose set-bar calls returned nonzero (only a box download fails):
// how many, and the lowest with its result.
struct FailedCalls {
  int64_t count;
  int64_t firstRow;  // -1 while none is seen
  int32_t firstResult;
};

inline void clearFailures(FailedCalls& f) { f = {0, -1, 0}; }

inline void noteFailure(FailedCalls& f, int64_t row, int result) {
  if (result == 0) return;
  if (f.count++ == 0 || row < f.firstRow) {
    f.firstRow = row;
    f.firstResult = result;
  }
}

inline void mergeFailures(FailedCalls& into, const FailedCalls& from) {
  if (from.count == 0) return;
  if (into.count == 0 || from.firstRow < into.firstRow) {
    into.firstRow = from.firstRow;
    into.firstResult = from.firstResult;
  }
  into.count += from.count;
}

// Where a fed row's chosen outputs go: outputs[j] of the instance to out[j * stride].
struct OutputSlots {
  const int32_t* outputs;
  int32_t count;
  int64_t stride;
};

// Sends row `row` to instance id as bar number `bar`, as `calls` forming-bar
// calls (the last the bar itself), then reads the chosen outputs into out.
// Returns the first nonzero result of the calls (a failed download), else 0.
inline int feedRow(SetBarFunction setBar, ValueFunction value, int id, const BarArrays& bars, int64_t row, int bar,
                    int32_t calls, const OutputSlots& slots, double* out) {
  int result = 0;
  if (calls > 1) {
    HostBar b;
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
      const HostBar f = formingBar(b, call, calls);
      const int r = setBar(id, f.bar, f.date, f.time, f.open, f.high, f.low, f.close, f.volume1, f.volume2);
      if (result == 0) result = r;
    }
  }
  const int r = setBar(id, bar, bars.date[row], bars.time[row], bars.open[row], bars.high[row], bars.low[row],
                       bars.close[row], bars.volume1[row], bars.volume2[row]);
  if (result == 0) result = r;
  for (int32_t j = 0; j < slots.count; ++j) out[j * slots.stride] = value(id, slots.outputs[j]);
  return result;
}
