#pragma once

// Bars and host-side helpers shared by the benchmarks, which drive the library
// only through its seven entry points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "qvr/indicators.h"

namespace qvr::bench {

struct Bar {
  double open, high, low, close, volume1, volume2;
};

// A deterministic random walk, cycled by the benchmarks.
inline const std::vector<Bar>& walk() {
  static const std::vector<Bar> bars = [] {
    std::mt19937 rng(42);
    std::normal_distribution<double> step(0.0, 0.3);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Bar> out(1 << 16);
    double price = 100.0;
    for (Bar& b : out) {
      b.open = price;
      b.close = std::max(1.0, price + step(rng));
      b.high = std::max(b.open, b.close) + unit(rng) * 0.2;
      b.low = std::min(b.open, b.close) - unit(rng) * 0.2;
      b.volume1 = std::floor(unit(rng) * 800);
      b.volume2 = std::floor(unit(rng) * 800);
      price = b.close;
    }
    return out;
  }();
  return bars;
}

// Feeds bar number n (1-based) of the walk, with 390 bars a day.
inline int feedBar(int id, int n, double closeShift = 0.0) {
  const Bar& b = walk()[static_cast<size_t>(n) & (walk().size() - 1)];
  return QVR_IndicatorSetBar(id, n, 20200101 + n / 390, n % 390, b.open, b.high, b.low, b.close + closeShift,
                             b.volume1, b.volume2);
}

// Times new bars on instance id, one QVR_IndicatorSetBar each, after 1000
// untimed ones.
inline void timeNewBars(benchmark::State& state, int id) {
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  for (auto _ : state) benchmark::DoNotOptimize(feedBar(id, ++n));
  state.SetItemsProcessed(state.iterations());
}

}  // namespace qvr::bench
