// The floor under a swing-driven key: the arithmetic of one swing detector step
// for a new bar as it is written, on plain locals, with no bar feed, no series
// and no call through the library. The report sets FLOATPCL's new bar against
// it. A turn takes the mean of the newest 50 RSI values as one chain of
// additions and grades the turn against its bands (the detector itself mostly
// settles the bands from bounds on that sum instead); every other bar ends at
// the turn test.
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
  static constexpr unsigned kRsiHistory = 64;  // the newest 50 raw RSI values, and room to wrap
  double rsiHistory[kRsiHistory] = {};
  unsigned newest = 0;
  double troughRsi = 0, troughPrice = 0, peakRsi = 0, peakPrice = 0;

  // The mid price's change, its rise and fall into the two Wilder averages, the
  // RSI, its 3-bar weighted smoothing, the turn test on the newest five and,
  // on a turn, its grade.
  int step(const HostBar& b) {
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
    newest = (newest + 1) & (kRsiHistory - 1);
    rsiHistory[newest] = rsi[0];
    for (int k = 4; k > 0; --k) smoothed[k] = smoothed[k - 1];
    smoothed[0] = (((0.0 + 3.0 * rsi[0]) + 2.0 * rsi[1]) + 1.0 * rsi[2]) / 6.0;
    const double* s = smoothed;
    const bool trough = s[0] > s[1] && s[2] > s[1] && s[3] > s[2] && s[4] > s[3];
    const bool peak = s[1] > s[0] && s[1] > s[2] && s[2] > s[3] && s[3] > s[4];
    if (!trough && !peak) return 0;
    return grade(trough, mid);
  }

  int grade(bool trough, double mid) {
    double total = 0;
    for (unsigned k = 0; k < 50; ++k) total = total + rsiHistory[(newest - k) & (kRsiHistory - 1)];
    const double avg50 = total / 50;
    const double lower = 60 - (100 - avg50) / 1.68;
    const double upper = avg50 / 1.68 + 40;
    const double s1 = smoothed[1];
    int code = 0;
    if (trough) {
      if (s1 < lower + 50 && troughPrice > mid && rsi[0] > troughRsi)
        code = 3;
      else if (s1 < lower)
        code = 2;
      else if (s1 > lower - 50 && mid > troughPrice && rsi[0] > troughRsi)
        code = 1;
      troughRsi = rsi[0];
      troughPrice = mid;
    } else {
      if (s1 > upper - 50 && mid > peakPrice && peakRsi > rsi[0])
        code = -3;
      else if (s1 > upper)
        code = -2;
      else if (s1 < lower + 50 && peakPrice > mid && peakRsi > rsi[0])
        code = -1;
      peakRsi = rsi[0];
      peakPrice = mid;
    }
    return code;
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
