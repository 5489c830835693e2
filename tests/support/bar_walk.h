#pragma once

// Deterministic bars for tests: a random walk of prices with the same sequence on
// every platform (a fixed 64-bit generator, not the library's distributions).

#include <cstdint>
#include <vector>

namespace qvr::testing {

struct Bar {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
};

class BarWalk {
 public:
  explicit BarWalk(uint64_t seed, double start = 100.0) : state_(seed * 2654435761u + 1), close_(start) {}

  // A uniform double in [0, 1).
  double uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

  // The next bar: opens at the last close, moves by up to +-2, with wicks of up to 1.
  Bar next() {
    Bar b;
    b.open = close_;
    b.close = close_ + (uniform() - 0.5) * 4.0;
    const double top = b.open > b.close ? b.open : b.close;
    const double bottom = b.open < b.close ? b.open : b.close;
    b.high = top + uniform();
    b.low = bottom - uniform();
    close_ = b.close;
    return b;
  }

  std::vector<Bar> bars(int count) {
    std::vector<Bar> out;
    for (int i = 0; i < count; ++i) out.push_back(next());
    return out;
  }

 private:
  uint64_t state_;
  double close_;
};

// A bar whose open, high, low and close are all p.
inline Bar flatBar(double p) { return {p, p, p, p}; }

}  // namespace qvr::testing
