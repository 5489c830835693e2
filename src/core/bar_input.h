#pragma once

#include <cstdint>

namespace qvr {

// One bar as the host hands it to the set-bar calls.
struct BarInput {
  int32_t bar = 0;
  int32_t date = 0;
  int32_t time = 0;
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  double volume1 = 0;
  double volume2 = 0;
};

}  // namespace qvr
