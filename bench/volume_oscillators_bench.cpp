// VOLDELTA, VDVRS and VIXDIFF through the seven functions: the time of one
// QVR_IndicatorSetBar call that starts a new bar (items = bars).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "qvr/indicators.h"

namespace {

struct Bar {
  int date;
  double open, high, low, close, volume1, volume2;
};

// Intraday bars, 20 a day, with a wandering price and mixed volumes.
const std::vector<Bar>& bars() {
  static const std::vector<Bar> all = [] {
    std::vector<Bar> v;
    double price = 100;
    unsigned seed = 12345;
    for (int i = 0; i < 4096; ++i) {
      seed = seed * 1103515245u + 12345u;
      const double step = static_cast<double>((seed >> 16) % 200) / 100.0 - 1.0;
      const double open = price;
      price += step;
      v.push_back({20240102 + i / 20, open, std::fmax(open, price) + 0.5, std::fmin(open, price) - 0.5, price,
                   1000.0 + (seed >> 8) % 500, 1000.0 + (seed >> 4) % 500});
    }
    return v;
  }();
  return all;
}

// Creates an instance of key with every parameter set to length (VIXDIFF brings
// its parameter 3 down to 19), then feeds one new bar per iteration.
void newBars(benchmark::State& state, const char* key, int parameterCount) {
  const int length = static_cast<int>(state.range(0));
  const int id = QVR_IndicatorInit("bench", key, "BENCH");
  for (int index = 0; index < parameterCount; ++index) QVR_IndicatorSetParameter(id, index, length);
  const std::vector<Bar>& data = bars();
  int number = 0;
  for (auto _ : state) {
    const Bar& b = data[static_cast<size_t>(number) % data.size()];
    ++number;
    benchmark::DoNotOptimize(QVR_IndicatorSetBar(id, number, b.date, 930, b.open, b.high, b.low, b.close,
                                                 b.volume1, b.volume2));
  }
  benchmark::DoNotOptimize(QVR_IndicatorValue(id, 0));
  state.SetItemsProcessed(state.iterations());
}

void VolDeltaNewBar(benchmark::State& state) { newBars(state, "VOLDELTA", 2); }
void VdvrsNewBar(benchmark::State& state) { newBars(state, "VDVRS", 5); }
void VixDiffNewBar(benchmark::State& state) { newBars(state, "VIXDIFF", 5); }

BENCHMARK(VolDeltaNewBar)->Arg(5)->Arg(299);
BENCHMARK(VdvrsNewBar)->Arg(5)->Arg(299);
BENCHMARK(VixDiffNewBar)->Arg(5)->Arg(299);

}  // namespace
