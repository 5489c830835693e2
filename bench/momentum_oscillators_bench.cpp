// RATIO and COMBO at their default parameters, driven as a host drives them:
// one QVR_IndicatorSetBar per new bar (optionally followed by reading every
// output). The figure per iteration is the cost of one new bar.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "qvr/indicators.h"

namespace {

struct Bar {
  double open, high, low, close;
};

// A fixed random walk, cycled, so that no bar costs a generator call.
const std::vector<Bar>& walk() {
  static const std::vector<Bar> bars = [] {
    std::vector<Bar> out;
    uint64_t state = 88172645463325252u;
    double close = 100.0;
    for (int i = 0; i < 4096; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      const double u = static_cast<double>(state >> 11) * 0x1.0p-53;
      const double open = close;
      close = close + (u - 0.5) * 2.0;
      const double top = open > close ? open : close, bottom = open < close ? open : close;
      out.push_back({open, top + u * 0.5, bottom - (1 - u) * 0.5, close});
    }
    return out;
  }();
  return bars;
}

void newBars(benchmark::State& state, const char* key, int outputs) {
  const std::vector<Bar>& bars = walk();
  int id = QVR_IndicatorInit("bench", key, "ES");
  int bar = 0;
  for (auto _ : state) {
    if (bar == INT_MAX) {  // never reached in practice; keeps the bar numbers valid
      id = QVR_IndicatorInit("bench", key, "ES");
      bar = 0;
    }
    ++bar;
    const Bar& b = bars[static_cast<size_t>(bar) & 4095];
    benchmark::DoNotOptimize(QVR_IndicatorSetBar(id, bar, 20240102, 930, b.open, b.high, b.low, b.close, 1000, 400));
    for (int out = 0; out < outputs; ++out) benchmark::DoNotOptimize(QVR_IndicatorValue(id, out));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(newBars, RATIO, "RATIO", 0);
BENCHMARK_CAPTURE(newBars, RATIO_and_outputs, "RATIO", 2);
BENCHMARK_CAPTURE(newBars, COMBO, "COMBO", 0);
BENCHMARK_CAPTURE(newBars, COMBO_and_outputs, "COMBO", 4);

}  // namespace
