#pragma once

// Bars for tests and benchmarks: a random source that draws the same numbers on
// every platform (a fixed 64-bit generator, and normal deviates as a sum of its
// uniforms, where the standard library's distributions differ between
// implementations), and a random walk of whole host bars.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host_bar.h"

class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 2654435761u + 1) {}

  // A uniform double in [0, 1).
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

  // Approximately normal with mean 0 and standard deviation 1: the sum of twelve
  // uniforms less 6, added in order (it never leaves -6..6).
  double normal() {
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    return sum - 6.0;
  }

 private:
  uint64_t state_;
};

struct WalkShape {
  double start = 100;    // the first open
  double step = 0.7;     // standard deviation of a close's move, and the largest wick
  int barsPerDay = 390;  // times 930, 931, ... within a day; dates from 20200101
};

// Closes move by normal steps, each bar opening at the last close, with wicks of
// up to a step; bar numbers count from 1. The volumes come from a stream of their
// own (whole numbers, 100 to 999 a bar in all), so the prices are those of the
// seed whatever is done with the volumes.
inline std::vector<HostBar> randomWalk(uint64_t seed, int count, WalkShape shape = {}) {
  Random prices(seed), volumes(seed + 0x9e3779b97f4a7c15u);
  std::vector<HostBar> bars;
  bars.reserve(static_cast<size_t>(std::max(count, 0)));
  double level = shape.start;
  for (int i = 0; i < count; ++i) {
    HostBar b;
    b.bar = i + 1;
    b.date = 20200101 + i / shape.barsPerDay;
    b.time = 930 + i % shape.barsPerDay;
    b.open = level;
    level += prices.normal() * shape.step;
    b.close = level;
    b.high = std::max(b.open, b.close) + prices.uniform() * shape.step;
    b.low = std::min(b.open, b.close) - prices.uniform() * shape.step;
    const double volume = std::floor(100 + volumes.uniform() * 900);
    b.volume1 = std::floor(volume * volumes.uniform());
    b.volume2 = volume - b.volume1;
    bars.push_back(b);
  }
  return bars;
}
