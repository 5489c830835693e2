#pragma once

#include <cstdint>

#include "components/bucket_kernels.h"
#include "components/price_profile.h"
#include "core/indicator.h"

namespace qvr {

// PriceProfile::accumulate, bit for bit, for an owner that builds the profile
// of a window of its bars on every new bar. A bar's bucket run and share depend
// only on the bar, the window's lowest low, the bucket width and the bucket
// count; a bar older than the newest never changes. So the runs of those bars
// are kept while the three stay, which they do on most bars, and only the
// others are worked out again. The runs are then added in the walk's order by
// the processor's fastest kernels.
class RollingProfile {
 public:
  explicit RollingProfile(const BucketKernels& kernels = bucketKernels()) : kernels_(&kernels) {}

  // As PriceProfile::accumulate with scale 1.0, for N in 1..kMaxBuckets, and
  // the levels of findPeaks of the histogram (level holds N + 7 ints, as
  // BucketKernels::levels writes them). Returns the levels' sum.
  int64_t accumulate(const Indicator& ind, double* hist, int N, int first, int last, double& lowOut, double& highOut,
                     int* level);
  const BucketKernels& kernels() const { return *kernels_; }

 private:
  // Works out the runs of bars from..to (bar numbers; none when from > to),
  // all in the window, whose newest bar is number newest.
  void work(const Indicator& ind, const PriceProfile::Window& w, int N, int64_t newest, int64_t from, int64_t to);
  BucketRuns runsAt(int slot) { return {share_ + slot, start_ + slot, last_ + slot, lanes_ + slot}; }

  const BucketKernels* kernels_;
  // The run of the bar in storage slot i of the series.
  double share_[kBarSeriesCapacity] = {};
  int32_t start_[kBarSeriesCapacity] = {};
  int32_t last_[kBarSeriesCapacity] = {};
  int32_t lanes_[kBarSeriesCapacity] = {};
  // What the kept runs were worked out for, and the bar numbers they belong to
  // (none when keptFrom_ > keptTo_).
  uint64_t lowestBits_ = 0;
  uint64_t widthBits_ = 0;
  int bucketCount_ = -1;
  int64_t keptFrom_ = 1;
  int64_t keptTo_ = 0;
};

}  // namespace qvr
