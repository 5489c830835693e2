// VEGA through the seven entry points: one new bar per iteration, or a new bar
// followed by three updates of it, as a host does while a bar forms.
// range(0): 0 at the defaults (no side tracked), 1 with both sides tracked.
#include <benchmark/benchmark.h>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

int createVega(int64_t bothSides) {
  const int id = QVR_IndicatorInit("bench", "VEGA", "SYM");
  QVR_IndicatorSetParameter(id, 6, static_cast<double>(bothSides));
  QVR_IndicatorSetParameter(id, 7, static_cast<double>(bothSides));
  return id;
}

void vegaNewBars(benchmark::State& state) {
  const int id = createVega(state.range(0));
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(feedBar(id, ++n));
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 12));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(vegaNewBars)->Arg(0)->Arg(1);

void vegaNewBarsWithThreeUpdates(benchmark::State& state) {
  const int id = createVega(state.range(0));
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  for (auto _ : state) {
    feedBar(id, ++n, 0.05);
    feedBar(id, n, -0.05);
    feedBar(id, n, 0.02);
    benchmark::DoNotOptimize(feedBar(id, n));
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 12));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(vegaNewBarsWithThreeUpdates)->Arg(0)->Arg(1);

}  // namespace
}  // namespace qvr::bench
