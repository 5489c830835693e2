// The floor under a swing-driven key: the arithmetic one swing detector step
// does for a new bar, on plain locals, with no bar feed, no series and no call
// through the library. The report sets FLOATPCL's new bar against it.
#include <benchmark/benchmark.h>

#include "bench_bars.h"

namespace qvr::bench {
namespace {

struct SwingArithmetic {
  static constexpr int kLength = 5;
  double previousMid = 0;
  double upSum = 0, upAverage = 0, downSum = 0, downAverage = 0;
  double rsi[3] = {};
  double smoothed[5] = {};

  // The mid price's change, its rise and fall into the two Wilder averages, the
  // RSI, its 3-bar weighted smoothing and the turn test on the newest five.
  bool step(const Bar& b) {
    const double mid = (b.open + b.close) * 0.5;
    const double change = mid - previousMid;
    previousMid = mid;
    const double up = change > 0 ? change : 0.0;
    const double down = change > 0 ? 0.0 : -change;
    upSum = upSum + up;
    upSum = upSum - upAverage;
    upAverage = upSum / kLength;
    downSum = downSum + down;
    downSum = downSum - downAverage;
    downAverage = downSum / kLength;
    rsi[2] = rsi[1];
    rsi[1] = rsi[0];
    rsi[0] = (upAverage * 100) / (downAverage + upAverage);
    for (int k = 4; k > 0; --k) smoothed[k] = smoothed[k - 1];
    smoothed[0] = (((0.0 + 3.0 * rsi[0]) + 2.0 * rsi[1]) + 1.0 * rsi[2]) / 6.0;
    const double* s = smoothed;
    return (s[0] > s[1] && s[2] > s[1] && s[3] > s[2] && s[4] > s[3]) ||
           (s[1] > s[0] && s[1] > s[2] && s[2] > s[3] && s[3] > s[4]);
  }
};

void swingArithmetic(benchmark::State& state) {
  SwingArithmetic a;
  size_t n = 0;
  for (auto _ : state) benchmark::DoNotOptimize(a.step(walk()[++n & (walk().size() - 1)]));
}
BENCHMARK(swingArithmetic);

}  // namespace
}  // namespace qvr::bench
