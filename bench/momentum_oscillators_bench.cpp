// RATIO and COMBO driven as a host drives them: one QVR_IndicatorSetBar per new
// bar followed by reading every output, at the default parameters and, for
// COMBO, at the widest windows (100, which any larger walk or squeeze length
// also gets). The figure per iteration is the cost of one new bar.
#include <benchmark/benchmark.h>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

void newBarsAndOutputs(benchmark::State& state, const char* key, int outputs, double windows) {
  const int id = QVR_IndicatorInit("bench", key, "SYM");
  if (windows > 0) {
    QVR_IndicatorSetParameter(id, 4, windows);
    QVR_IndicatorSetParameter(id, 7, windows);
  }
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(feedBar(id, ++n));
    for (int out = 0; out < outputs; ++out) benchmark::DoNotOptimize(QVR_IndicatorValue(id, out));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(newBarsAndOutputs, RATIO, "RATIO", 2, 0.0);
BENCHMARK_CAPTURE(newBarsAndOutputs, COMBO, "COMBO", 4, 0.0);
BENCHMARK_CAPTURE(newBarsAndOutputs, COMBO_windows_100, "COMBO", 4, 100.0);
BENCHMARK_CAPTURE(newBarsAndOutputs, COMBO_windows_INT_MAX, "COMBO", 4, 2147483647.0);

}  // namespace
}  // namespace qvr::bench
