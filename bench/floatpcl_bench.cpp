// FLOATPCL through the seven entry points: the cost of one bar (and of one bar
// with three updates of it) on an instance that already holds 10^3, 10^5 or
// 10^6 bars.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

// A new bar; with updates, it comes first with shifted closes and is then
// updated `updates` times, the last update giving its own close.
void feedWithUpdates(int id, int n, int updates) {
  for (int u = updates; u > 0; --u) benchmark::DoNotOptimize(feedBar(id, n, 0.1 * u));
  benchmark::DoNotOptimize(feedBar(id, n));
}

// Each iteration: a new instance fed `history` bars untimed, then `timed` new
// bars timed, so that the history stays between history and twice that.
void floatPclBar(benchmark::State& state) {
  const int history = static_cast<int>(state.range(0));
  const int updates = static_cast<int>(state.range(1));
  const int timed = std::min(history, 100000);
  for (auto _ : state) {
    const int id = QVR_IndicatorInit("bench", "FLOATPCL", "SYM");
    for (int n = 1; n <= history; ++n) feedBar(id, n);
    const auto start = std::chrono::steady_clock::now();
    for (int n = history + 1; n <= history + timed; ++n) feedWithUpdates(id, n, updates);
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
  state.counters["per_bar"] =
      benchmark::Counter(timed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The iteration counts keep the instances (never freed) to a few tens of megabytes.
BENCHMARK(floatPclBar)
    ->ArgNames({"history", "updates"})
    ->UseManualTime()
    ->Args({1000, 0})
    ->Args({1000, 3})
    ->Iterations(1000);
BENCHMARK(floatPclBar)
    ->ArgNames({"history", "updates"})
    ->UseManualTime()
    ->Args({100000, 0})
    ->Args({100000, 3})
    ->Iterations(20);
BENCHMARK(floatPclBar)
    ->ArgNames({"history", "updates"})
    ->UseManualTime()
    ->Args({1000000, 0})
    ->Args({1000000, 3})
    ->Iterations(4);

}  // namespace
}  // namespace qvr::bench
