// The forming-bar step: what a live host sends while a bar forms, the same
// arithmetic as the replay tool's.
#pragma once

#include "core/bar_input.h"

namespace qvr::engine {

// Call `call` (1..calls) of bar b while it forms: the close moved call/calls of
// the way from the open to the bar's close, the high and low the extremes of the
// open and that close, both volumes scaled by call/calls. The last call is the
// bar itself; every call keeps its number, date and time.
inline BarInput formingBar(const BarInput& b, int call, int calls) {
  if (call >= calls) return b;
  const double part = static_cast<double>(call) / calls;
  BarInput f = b;
  f.close = b.open + (b.close - b.open) * part;
  f.high = f.close > b.open ? f.close : b.open;
  f.low = f.close < b.open ? f.close : b.open;
  f.volume1 = b.volume1 * part;
  f.volume2 = b.volume2 * part;
  return f;
}

}  // namespace qvr::engine
