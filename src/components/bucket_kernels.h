#pragma once

#include <cstdint>

namespace qvr {

// One bar's part of a histogram: share added to buckets begin..end - 1. A bar
// that adds to no bucket has the run {0.0, 0, 0}.
struct BucketRun {
  double share = 0.0;
  int32_t begin = 0;
  int32_t end = 0;
};

// The runs of bars side by side, in the form the kernels add them: bar i adds
// share[i] to buckets last[i] + start[i] up to last[i] + lanes[i] - 1, where
// last[i] is the start of the run's last four buckets or fewer (lanes[i] of
// them, 1 to 4, or 0 for a bar that adds to no bucket, whose start and last are
// 0) and start[i], 0 or a negative multiple of 4, the run's first bucket from there.
struct BucketRuns {
  double* share;
  int32_t* start;
  int32_t* last;
  int32_t* lanes;
};

// The loops of a profile that visit every bucket, in a portable form and, on
// x86-64 processors with AVX2, four buckets at a time. Each bucket sees the same
// IEEE operations in the same order in both, so both give the same bits.
struct BucketKernels {
  // lowest = min(lowest, low[i]) and highest = max(highest, high[i]) over
  // i = 0..count - 1, in any order: the values are those of the walk in order
  // but for the sign of a zero result.
  void (*extremes)(const double* low, const double* high, int count, double& lowest, double& highest);
  // The runs of count bars in the buckets of N, as PriceProfile::runOf gives
  // them, from their lows, highs and volumes, into runs (all indexed 0..count - 1).
  void (*workRuns)(const double* low, const double* high, const double* volume, int count, double lowest, double width,
                   int N, BucketRuns runs);
  // For i = 0, -1, ..., 1 - count in turn: total += volumes[i], then run i
  // added to hist. Returns the total. The lanes of a run's last four buckets
  // that lie past its end (up to 3 past the largest end, and 0..3 for a run of
  // no bucket) may gain +0.0, so hist holds them, each a sum from +0.0: such a
  // sum is never -0.0, and a +0.0 leaves it as it is.
  double (*addRuns)(double* hist, BucketRuns runs, const double* volumes, int count, double total);
  // Steps 9 to 11 of accumulate from sums[0..N-1] into hist (which may be
  // sums): each bucket over total, rounded to single precision, then scale
  // times it over the largest of them (1.0 when that is 0.0). Returns the
  // largest bucket of hist as the walk of findPeaks finds it (0.0 for N <= 0),
  // but for the sign of a zero.
  double (*scaleBuckets)(const double* sums, double* hist, int N, double total, double scale);
  // The percent levels of findPeaks for N >= 1: truncateToInt(hist[i] / maxV *
  // 100.0) with maxV the largest bucket, 1.0 when that is 0.0. level holds
  // N + 7 ints, those past N left at 0. Returns their sum.
  int64_t (*levels)(const double* hist, int N, double maxV, int* level);
  // scaleBuckets with scale 1.0, then levels of the result: returns the sum.
  int64_t (*scaledLevels)(const double* sums, double* hist, int N, double total, int* level);
  // The buckets 0..N-1 where findPeaks' rounds look, as bit sets of 4 words
  // (bucket i is bit i % 64 of word i / 64), from levels as levels gives them,
  // with level[-1] readable: candidates (level 60 or more, the last bucket
  // excluded), and the buckets 1..N-1 below the mean (level < below) whose
  // level falls into them from the one below (fall) or rises into them (rise).
  // Returns the first candidate of the highest level, -1 for none.
  int (*zoneMasks)(const int* level, int N, int below, uint64_t* candidates, uint64_t* fall, uint64_t* rise);
};

const BucketKernels& portableBucketKernels();
// The AVX2 kernels, or nullptr where the processor (or the build's target) has none.
const BucketKernels* vectorBucketKernels();
// The fastest kernels this processor runs, chosen once.
const BucketKernels& bucketKernels();

}  // namespace qvr
