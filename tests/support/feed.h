#pragma once

#include "core/indicator.h"
#include "bar_walk.h"

namespace qvr::testing {

// Hands b to the indicator's bar feed as bar number `bar`, as the set-bar calls do.
inline int feed(Indicator& ind, int bar, const Bar& b, bool calculate = true) {
  return ind.setBar({bar, 20240102, 930, b.open, b.high, b.low, b.close, 1000.0, 400.0}, calculate);
}

}  // namespace qvr::testing
