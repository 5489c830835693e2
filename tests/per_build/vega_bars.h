#pragma once

// What the VEGA tests of every build share: the plain average of a series, and
// volumes that vary from bar to bar, so that the profiles differ.

#include <cstddef>

#include "core/series_buffer.h"

namespace qvr::testing {

template <typename Series>
double plainAverage(const Series& s, int n) {
  double sum = 0;
  for (int k = 0; k < n; ++k) sum = sum + s.at(k);
  return sum / n;
}

inline double volumeOf(size_t i) { return 100 + static_cast<double>((i * 37) % 11) * 40; }

}  // namespace qvr::testing
