#pragma once

#include "core/indicator.h"

namespace qvr::testing {

// An indicator that only stores bars, for components that read their owner's
// series. Bars are fed through the ordinary bar feed, without calculation.
class BarOwner : public Indicator {
 public:
  int calculate(bool) override { return 0; }

  // Stores a bar; returns the newBar flag that the bar feed derived.
  bool feed(const BarInput& b) {
    const int32_t before = currentBar;
    setBar(b, false);
    return currentBar != before;
  }
};

}  // namespace qvr::testing
