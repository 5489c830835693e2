#pragma once

// Bars and host-side helpers shared by the benchmarks, which drive the library
// only through its seven entry points.
#include <benchmark/benchmark.h>

#include <vector>

#include "qvr/indicators.h"
#include "random_walk.h"

namespace qvr::bench {

// The host kit's random walk (moves and wicks of 0.3), cycled by the benchmarks.
inline const std::vector<HostBar>& walk() {
  static const std::vector<HostBar> bars = randomWalk(42, 1 << 16, {100, 0.3});
  return bars;
}

// Feeds bar number n (1-based) of the walk, with 390 bars a day.
inline int feedBar(int id, int n, double closeShift = 0.0) {
  const HostBar& b = walk()[static_cast<size_t>(n) & (walk().size() - 1)];
  return QVR_IndicatorSetBar(id, n, 20200101 + n / 390, n % 390, b.open, b.high, b.low, b.close + closeShift, b.volume1,
                             b.volume2);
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
