#pragma once

// Bar runs that pin RATIO to an end of its scale once its windows are full.

#include "bars.h"

namespace qvr::testing {

struct RatioScaleEnd {
  const char* name;
  Bar (*bar)(int number);
  double expected;
};

inline constexpr RatioScaleEnd kRatioScaleEnds[] = {
    {"close at the highest high",
     [](int i) {
       return Bar{99.0 + i, 100.0 + i, 99.0 + i, 100.0 + i};
     },
     50.0},
    {"close at the lowest low",
     [](int i) {
       return Bar{200.0 - i, 200.0 - i, 199.0 - i, 199.0 - i};
     },
     -50.0},
    {"flat market", [](int) { return flatBar(80.0); }, -50.0},
};

}  // namespace qvr::testing
