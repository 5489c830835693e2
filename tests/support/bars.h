#pragma once

// Bars for tests: a random source that draws the same numbers on every platform
// (a fixed 64-bit generator, and normal deviates as a sum of its uniforms, where
// the standard library's distributions differ between implementations), random
// walks of prices, the feed of a bar through an indicator's bar interface, an
// instance made as the registry makes one, and an indicator that only stores bars.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/indicator.h"

namespace qvr::testing {

struct Bar {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
};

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

class BarWalk {
 public:
  explicit BarWalk(uint64_t seed, double start = 100.0) : random_(seed), close_(start) {}

  // The next bar: opens at the last close, moves by up to +-2, with wicks of up to 1.
  Bar next() {
    Bar b;
    b.open = close_;
    b.close = close_ + (random_.uniform() - 0.5) * 4.0;
    const double top = b.open > b.close ? b.open : b.close;
    const double bottom = b.open < b.close ? b.open : b.close;
    b.high = top + random_.uniform();
    b.low = bottom - random_.uniform();
    close_ = b.close;
    return b;
  }

  std::vector<Bar> bars(int count) {
    std::vector<Bar> out;
    for (int i = 0; i < count; ++i) out.push_back(next());
    return out;
  }

 private:
  Random random_;
  double close_;
};

// A walk whose closes move by normal steps of standard deviation `step`, each bar
// opening at the last close, with wicks of up to `step`.
inline std::vector<Bar> randomWalk(uint64_t seed, int count, double start = 100, double step = 0.7) {
  Random random(seed);
  std::vector<Bar> bars;
  double level = start;
  for (int i = 0; i < count; ++i) {
    const double open = level;
    level += random.normal() * step;
    const double close = level;
    const double high = std::max(open, close) + random.uniform() * step;
    bars.push_back({open, high, std::min(open, close) - random.uniform() * step, close});
  }
  return bars;
}

// A bar whose open, high, low and close are all p.
inline Bar flatBar(double p) { return {p, p, p, p}; }

// Hands b to the indicator's bar feed as bar number `bar`, as the set-bar calls do.
inline int feed(Indicator& ind, int bar, const Bar& b, bool calculate = true) {
  return ind.setBar({bar, 20240102, 930, b.open, b.high, b.low, b.close, 1000.0, 400.0}, calculate);
}

// Bar number n (date 1, time n) with a volume, so that a profile has something to weigh.
inline int feedWithVolume(Indicator& ind, int n, const Bar& b, double volume = 100, bool calculate = true) {
  return ind.setBar({n, 1, n, b.open, b.high, b.low, b.close, volume, 0}, calculate);
}

// Bar i of a walk goes in as bar number i + 1 on the given date, without volume.
inline int feedNth(Indicator& ind, size_t i, const Bar& b, int date = 1, bool calculate = true) {
  return ind.setBar({static_cast<int32_t>(i + 1), date, 0, b.open, b.high, b.low, b.close, 0, 0}, calculate);
}

// An instance made as the registry makes one: constructed, then reset once.
template <typename T>
std::unique_ptr<T> created() {
  auto instance = std::make_unique<T>();
  instance->reset();
  return instance;
}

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
