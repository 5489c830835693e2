// A job's row as the bar an instance is fed.
#pragma once

#include <cstdint>

#include "bar_stamps.h"
#include "core/bar_input.h"
#include "forming_bar.h"
#include "qvr/engine.h"

namespace qvr::engine {

// The order key of a date and time, as date_time_instants in frame.py makes it.
inline int64_t orderKey(int32_t date, int32_t time) {
  return static_cast<int64_t>(date) * (int64_t{1} << 32) + (static_cast<int64_t>(time) - INT32_MIN);
}

// Call `call` of `calls` while bar b forms, by the hosts' forming-bar step.
inline BarInput formingCall(const BarInput& b, int call, int calls) {
  const HostBar f =
      formingBar({b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2}, call, calls);
  return {f.bar, f.date, f.time, f.open, f.high, f.low, f.close, f.volume1, f.volume2};
}

// Row `row` of the bars as bar number `bar`, its date and time from its stamp where there are stamps.
inline BarInput barAt(const QVR_EngineBars& b, int64_t row, int32_t bar) {
  const DateTime at = b.stamp != nullptr ? wallClock(b.stamp[row]) : DateTime{b.date[row], b.time[row]};
  return {bar, at.date, at.time, b.open[row], b.high[row], b.low[row], b.close[row], b.volume1[row], b.volume2[row]};
}

}  // namespace qvr::engine
