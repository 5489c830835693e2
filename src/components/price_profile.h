#pragma once

#include <cstdint>
#include <optional>

#include "components/bucket_kernels.h"
#include "core/indicator.h"

namespace qvr {

// Volume-at-price histograms of a window of an instance's bars: stateless
// operations on caller-owned arrays.
struct PriceProfile {
  static constexpr int kMaxBuckets = 200;
  // findPeaks reports at most N - 1 peaks and N + 1 boundaries.
  static constexpr int kMaxPeaks = kMaxBuckets - 1;
  static constexpr int kMaxBounds = kMaxBuckets + 1;

  // floor(x) + 1, the bucket of a price whose distance from the window's lowest
  // low is x widths. It is formed in 64 bits, so neither the + 1 nor the span
  // hi - lo + 1 of a bar can overflow. A floor with no int form (x NaN, infinite
  // or beyond the int range, as NaN or infinite prices and bars whose high lies
  // far below their low produce) gives no bucket: such a bar adds to no bucket,
  // while its volume still counts in the total. floor(x) lies in the int range
  // exactly when x lies in [-2^31, 2^31), and there it is the truncation, less
  // one for a negative x that is not whole.
  static std::optional<int64_t> bucketNumber(double x);

  // The bars accumulate reads and the buckets they fall in: offsets k0..last
  // (none when k0 > last), their lowest low and highest high, and the width of
  // a bucket.
  struct Window {
    int k0 = 0;
    int last = 0;
    double lowest = 0.0;
    double highest = 0.0;
    double width = 1.0;
  };
  // With kernels, the lowest low and highest high are found by kernels.extremes.
  static Window window(const Indicator& ind, int N, int first, int last, const BucketKernels* kernels = nullptr);

  // The run of buckets 0..N-1 that a bar of a window with that lowest low and
  // bucket width covers, with its share of the volume.
  static BucketRun runOf(double low, double high, double volume, double lowest, double width, int N);

  // Spreads each bar's volume over the buckets its low..high covers, between the
  // window's lowest low and highest high, scaled so the fullest bucket equals
  // scale. hist holds N + 1 elements; element N is cleared. The offsets may come
  // in either order; the last is cut at 298 and the first raised to 0. A window
  // whose first offset is 300 or more holds no stored bar: the histogram is all
  // zero and lowOut and highOut are 0.0.
  static void accumulate(const Indicator& ind, double* hist, int N, int first, int last, double scale, double& lowOut,
                         double& highOut);

  // Steps 9 to 11 of accumulate, as BucketKernels::scaleBuckets but for the result.
  static void scaleBuckets(const double* sums, double* hist, int N, double total, double scale);

  // Peak bucket and the nearest buckets either side at or below half of it, as prices.
  static void valueArea(const double* hist, int N, double low, double high, double& upperOut, double& peakOut,
                        double& lowerOut);

  // Zones about the strong peaks: peak buckets and zone boundaries, ascending.
  // peaks holds kMaxPeaks and bounds kMaxBounds entries. N outside 2..200 writes nothing.
  static void findPeaks(const double* hist, int N, int* peaks, int& peakCount, int* bounds, int& boundCount,
                        const BucketKernels& kernels = bucketKernels());

  // The zones of findPeaks, from the levels and their sum that
  // BucketKernels::levels gives (with level[-1] readable), for N in 2..200.
  struct Zones {
    static constexpr int kPeakMark = 100;
    // Round r marked left..right with zone number r + 1, then its peak with
    // the peak mark.
    struct Round {
      int left, right, peak;
    };
    Round round[kMaxPeaks];
    int rounds = 0;

    void find(const int* level, int N, int64_t levelSum, const BucketKernels& kernels);
    // The mark of each bucket 0..N-1 after every round: 0 for none, else the
    // last round's.
    void fill(int* zone, int N) const;
  };
};

}  // namespace qvr
