/*
 * Walks the newest n elements through at(), newest first, for sums, averages, deviation and
 * extremes. Nothing is cached, so each call reads its window again.
 */
#include "core/series_buffer.h"

#include <cmath>

#include "core/numeric.h"

namespace qvr {

double SeriesBuffer::sum(int n) const {
  double total = 0;
  for (int k = 0; k < n; ++k) total = total + at(k);
  return total;
}

double SeriesBuffer::average(int n) const {
  return sum(n) / n;
}

// The mean must be complete before the squares are summed, hence two walks. Dividing by n gives
// the population deviation: 2 and 4 have mean 3, squares 2, deviation 1.
void SeriesBuffer::meanAndDeviation(int n, double& mean, double& deviation) const {
  if (n <= 0) {
    mean = 0;
    deviation = 0;
    return;
  }
  mean = sum(n) / n;
  double squares = 0;
  for (int k = 0; k < n; ++k) {
    const double d = at(k) - mean;
    squares = squares + d * d;
  }
  deviation = std::sqrt(squares / n);
}

double SeriesBuffer::highest(int n) const {
  if (n <= 0) return 0;
  double result = at(0);
  for (int k = 1; k < n; ++k) {
    const double x = at(k);
    if (x > result) result = x;
  }
  return result;
}

double SeriesBuffer::lowest(int n) const {
  if (n <= 0) return 0;
  double result = at(0);
  for (int k = 1; k < n; ++k) {
    const double x = at(k);
    if (x < result) result = x;
  }
  return result;
}

double SeriesBuffer::weightedAverage(int n) const {
  double total = 0;
  // Weights fall from n at the newest to 1: 6, 3, 0 with n = 3 total 18 + 6 + 0 = 24.
  for (int k = 0; k < n; ++k) total = total + static_cast<double>(n - k) * at(k);
  return total / (productWithNext(n) * 0.5);
}

}  // namespace qvr
