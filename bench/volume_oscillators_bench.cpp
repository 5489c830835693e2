// VOLDELTA, VDVRS and VIXDIFF through the seven functions with every length
// parameter at range(0): the time of one QVR_IndicatorSetBar call that starts a
// new bar (items = bars). VIXDIFF brings its parameter 3 down to 19.
#include <benchmark/benchmark.h>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

void newBars(benchmark::State& state, const char* key, int parameterCount) {
  const int id = QVR_IndicatorInit("bench", key, "SYM");
  for (int index = 0; index < parameterCount; ++index)
    QVR_IndicatorSetParameter(id, index, static_cast<double>(state.range(0)));
  timeNewBars(state, id);
}

void volDeltaNewBar(benchmark::State& state) { newBars(state, "VOLDELTA", 2); }
void vdvrsNewBar(benchmark::State& state) { newBars(state, "VDVRS", 5); }
void vixDiffNewBar(benchmark::State& state) { newBars(state, "VIXDIFF", 5); }

BENCHMARK(volDeltaNewBar)->Arg(5)->Arg(299);
BENCHMARK(vdvrsNewBar)->Arg(5)->Arg(299);
BENCHMARK(vixDiffNewBar)->Arg(5)->Arg(299);

}  // namespace
}  // namespace qvr::bench
