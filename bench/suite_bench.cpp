// The benchmark suite behind docs/benchmarks.md: every key of the full build at
// its default parameters, the cost of a read, the memory of an instance, and
// the scaling ratios (history length, live instances, bar-number jumps,
// profile width).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <climits>
#include <string>

#include "bench_bars.h"
#include "core/catalog.h"

namespace qvr::bench {
namespace {

// A new instance with the parameters that have no default set to 5.
int create(const KeyInfo& key) {
  const int id = QVR_IndicatorInit("bench", key.key, "SYM");
  for (const ParamInfo& p : key.params)
    if (!p.hasDefault) QVR_IndicatorSetParameter(id, p.index, 5);
  return id;
}

void newBars(benchmark::State& state, const KeyInfo* key) { timeNewBars(state, create(*key)); }

void updates(benchmark::State& state, const KeyInfo* key) {
  const int id = create(*key);
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  int k = 0;
  for (auto _ : state) {
    if (++k == 64) {  // a new bar now and then, so the newest bar does not stay the same for ever
      k = 0;
      feedBar(id, ++n);
    }
    benchmark::DoNotOptimize(feedBar(id, n, 0.01 * (k & 7)));
  }
}

void memoryAfterBars(benchmark::State& state, const KeyInfo* key) {
  for (auto _ : state) {
    const size_t before = mallinfo2().uordblks;
    const int id = create(*key);
    for (int n = 1; n <= 100000; ++n) feedBar(id, n);
    state.counters["bytes"] = static_cast<double>(mallinfo2().uordblks - before);
  }
}

void valueRead(benchmark::State& state) {
  const int id = QVR_IndicatorInit("bench", "STATICPCL", "SYM");
  for (int n = 1; n <= 1000; ++n) feedBar(id, n);
  int index = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, index));
    index = (index + 1) & 7;
  }
}
BENCHMARK(valueRead);

// A swing-driven key with range(0) bars of history before the timed new bars.
void swingHistory(benchmark::State& state) {
  const int id = QVR_IndicatorInit("bench", "FLOATPCL", "SYM");
  int n = 0;
  while (n < state.range(0)) feedBar(id, ++n);
  for (auto _ : state) benchmark::DoNotOptimize(feedBar(id, ++n));
}
BENCHMARK(swingHistory)->Arg(1000)->Arg(1000000)->Iterations(200000);

// One call on one instance while range(0) instances are live.
void liveInstances(benchmark::State& state) {
  static int created = 0;
  int id = -1;
  while (created < state.range(0)) {
    id = QVR_IndicatorInit("bench", "RATIO", "SYM");
    ++created;
  }
  if (id < 0) id = QVR_IndicatorInit("bench", "RATIO", "SYM");
  int n = 0;
  for (int warm = 0; warm < 1000; ++warm) feedBar(id, ++n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(feedBar(id, ++n));
    benchmark::DoNotOptimize(QVR_IndicatorValue(id, 0));
  }
}
BENCHMARK(liveInstances)->Arg(1)->Arg(10000);

// A jump of the bar number from 1 to INT_MAX on a fresh STATICPCL instance.
void barJump(benchmark::State& state) {
  for (auto _ : state) {
    const int id = QVR_IndicatorInit("bench", "STATICPCL", "SYM");
    feedBar(id, 1);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(feedBar(id, INT_MAX));
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(barJump)->UseManualTime()->Iterations(2000);

// MARKETMAP at the instruction report's parameters (40 buckets over offsets
// 0..60) against 199 buckets over the widest window.
void marketMapWidth(benchmark::State& state) {
  const int id = QVR_IndicatorInit("bench", "MARKETMAP", "SYM");
  const bool widest = state.range(0) == 1;
  QVR_IndicatorSetParameter(id, 0, widest ? 199 : 40);
  QVR_IndicatorSetParameter(id, 1, 0);
  QVR_IndicatorSetParameter(id, 2, widest ? 298 : 60);
  int n = 0;
  for (int warm = 0; warm < 400; ++warm) feedBar(id, ++n);
  for (auto _ : state) benchmark::DoNotOptimize(feedBar(id, ++n));
}
BENCHMARK(marketMapWidth)->Arg(0)->Arg(1);

const bool kRegistered = [] {
  for (const KeyInfo& key : keyCatalog(Build::Full)) {
    const std::string name = key.key;
    benchmark::RegisterBenchmark(("newBar/" + name).c_str(), newBars, &key);
    benchmark::RegisterBenchmark(("update/" + name).c_str(), updates, &key);
    benchmark::RegisterBenchmark(("memory/" + name).c_str(), memoryAfterBars, &key)->Iterations(1);
  }
  return true;
}();

}  // namespace
}  // namespace qvr::bench
