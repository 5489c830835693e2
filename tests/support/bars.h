#pragma once

// Bars for tests: the host kit's random source (random_walk.h), walks of prices, the feed of a bar through an
// indicator's bar interface, an instance made as the registry makes one, and an indicator that only stores bars.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/indicator.h"
#include "random_walk.h"

namespace qvr::testing {

using ::Random;

struct Bar {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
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

// The prices of the host kit's random walk (random_walk.h).
inline std::vector<Bar> randomWalk(uint64_t seed, int count, double start = 100, double step = 0.7) {
  std::vector<Bar> bars;
  for (const HostBar& b : ::randomWalk(seed, count, {start, step})) bars.push_back({b.open, b.high, b.low, b.close});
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
