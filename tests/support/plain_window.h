#pragma once

// Window statistics recomputed from a whole history kept in a vector (newest
// last), as references for the ring-based ones. Elements before the first read
// 0, like never-written slots; sums run from the newest element to the oldest.

#include <cmath>
#include <vector>

namespace qvr::testing {

inline double element(const std::vector<double>& v, int k) {
  return k >= 0 && k < static_cast<int>(v.size()) ? v[v.size() - 1 - static_cast<size_t>(k)] : 0.0;
}

inline double windowSum(const std::vector<double>& v, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) s = s + element(v, k);
  return s;
}

inline double windowMean(const std::vector<double>& v, int n) { return windowSum(v, n) / n; }

inline double windowDeviation(const std::vector<double>& v, int n, double mean) {
  double squares = 0;
  for (int k = 0; k < n; ++k) squares = squares + (element(v, k) - mean) * (element(v, k) - mean);
  return std::sqrt(squares / n);
}

inline double windowHighest(const std::vector<double>& v, int n) {
  double r = element(v, 0);
  for (int k = 1; k < n; ++k)
    if (element(v, k) > r) r = element(v, k);
  return r;
}

inline double windowLowest(const std::vector<double>& v, int n) {
  double r = element(v, 0);
  for (int k = 1; k < n; ++k)
    if (element(v, k) < r) r = element(v, k);
  return r;
}

}  // namespace qvr::testing
