// FLOATPCL through the seven functions: the cost of one bar (and of one bar with
// three updates of it) on an instance that already holds 10^3, 10^5 or 10^6 bars.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "qvr/indicators.h"

namespace {

struct Bar {
  double open, high, low, close;
};

// A mean-reverting walk, so that a long cycle of it keeps swinging.
const std::vector<Bar>& bars() {
  static const std::vector<Bar> walk = [] {
    std::mt19937 rng(42);
    std::normal_distribution<double> move(0, 0.7);
    std::vector<Bar> v;
    double level = 100;
    for (int i = 0; i < (1 << 16); ++i) {
      const double open = level;
      level += move(rng) + (100 - level) * 0.01;
      v.push_back({open, std::max(open, level) + 0.2, std::min(open, level) - 0.2, level});
    }
    return v;
  }();
  return walk;
}

void feed(int id, int bar, int updates) {
  const Bar& b = bars()[static_cast<size_t>(bar) & 0xffff];
  const int date = bar / 390;
  for (int u = updates; u > 0; --u)
    benchmark::DoNotOptimize(
        QVR_IndicatorSetBar(id, bar, date, 0, b.open, b.high + u, b.low - u, b.close + 0.1 * u, 100, 50));
  benchmark::DoNotOptimize(QVR_IndicatorSetBar(id, bar, date, 0, b.open, b.high, b.low, b.close, 100, 50));
}

// Each iteration: a new instance fed `history` bars untimed, then `timed` new
// bars (each first fed with other prices and updated `updates` times, the last
// update giving its final prices) timed.
void BM_FloatPclBar(benchmark::State& state) {
  const int history = static_cast<int>(state.range(0));
  const int updates = static_cast<int>(state.range(1));
  const int timed = std::min(history, 100000);
  for (auto _ : state) {
    const int id = QVR_IndicatorInit("bench", "FLOATPCL", "SYM");
    for (int bar = 1; bar <= history; ++bar) feed(id, bar, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int bar = history + 1; bar <= history + timed; ++bar) feed(id, bar, updates);
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 3));
  }
  state.counters["per_bar"] =
      benchmark::Counter(timed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Iterations keep the instances (never freed) to a few tens of megabytes.
BENCHMARK(BM_FloatPclBar)->ArgNames({"history", "updates"})->UseManualTime()
    ->Args({1000, 0})->Args({1000, 3})->Iterations(1000);
BENCHMARK(BM_FloatPclBar)->ArgNames({"history", "updates"})->UseManualTime()
    ->Args({100000, 0})->Args({100000, 3})->Iterations(20);
BENCHMARK(BM_FloatPclBar)->ArgNames({"history", "updates"})->UseManualTime()
    ->Args({1000000, 0})->Args({1000000, 3})->Iterations(4);

}  // namespace
