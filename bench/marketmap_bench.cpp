// MARKETMAP per new bar through the exported functions: the widest profile (199
// buckets over offsets 0..298) and the defaults (100 buckets, the newest bar).
#include <benchmark/benchmark.h>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

void newBars(benchmark::State& state, bool widest) {
  const int id = QVR_IndicatorInit("bench", "MARKETMAP", "SYM");
  if (widest) {
    QVR_IndicatorSetParameter(id, 0, 199);
    QVR_IndicatorSetParameter(id, 1, 0);
    QVR_IndicatorSetParameter(id, 2, 298);
  }
  int n = 0;
  while (n < 300) feedBar(id, ++n);  // a full window of stored bars
  for (auto _ : state) {
    feedBar(id, ++n);
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 150));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_MarketMapWidestNewBar(benchmark::State& state) { newBars(state, true); }
void BM_MarketMapDefaultNewBar(benchmark::State& state) { newBars(state, false); }

BENCHMARK(BM_MarketMapWidestNewBar);
BENCHMARK(BM_MarketMapDefaultNewBar);

}  // namespace
}  // namespace qvr::bench
