#pragma once

#include <cstdint>

namespace qvr {

// The weight 2 / (n + 1) of an EMA of length n, with n + 1 formed as an integer
// (in 64 bits, so that no length overflows) and converted to double.
inline double emaWeight(int32_t n) { return 2.0 / static_cast<double>(static_cast<int64_t>(n) + 1); }

// One EMA step: state <- k(n) * (x - state) + state. Every EMA of the library
// takes its steps through here.
inline double emaStep(double state, int32_t n, double x) { return emaWeight(n) * (x - state) + state; }

}  // namespace qvr
