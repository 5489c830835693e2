#include "components/bucket_kernels.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>

#include "components/price_profile.h"
#include "core/avx2_target.h"
#include "core/numeric.h"

namespace qvr {
namespace {

void extremesPortable(const double* low, const double* high, int count, double& lowest, double& highest) {
  for (int i = 0; i < count; ++i) {
    lowest = std::min(lowest, low[i]);
    highest = std::max(highest, high[i]);
  }
}

void workRunsPortable(const double* low, const double* high, const double* volume, int count, double lowest,
                      double width, int N, BucketRuns runs) {
  for (int i = 0; i < count; ++i) {
    const BucketRun r = PriceProfile::runOf(low[i], high[i], volume[i], lowest, width, N);
    const int32_t head = std::max(r.end - r.begin - 1, 0) & ~3;  // buckets before the last four or fewer
    runs.share[i] = r.share;
    runs.start[i] = -head;
    runs.last[i] = r.begin + head;
    runs.lanes[i] = r.end - r.begin - head;
  }
}

double addRunsPortable(double* hist, BucketRuns runs, const double* volumes, int count, double total) {
  for (int i = 0; i > -count; --i) {
    total += volumes[i];
    const double share = runs.share[i];
    for (int j = runs.last[i] + runs.start[i]; j < runs.last[i] + runs.lanes[i]; ++j) hist[j] += share;
  }
  return total;
}

// The first largest of hist[0..N-1], later ones replacing it only when
// strictly greater; 0.0 for N <= 0.
double largestBucket(const double* hist, int N) {
  double largest = N > 0 ? hist[0] : 0.0;
  for (int j = 1; j < N; ++j) largest = hist[j] > largest ? hist[j] : largest;
  return largest;
}

double scaleBucketsPortable(const double* sums, double* hist, int N, double total, double scale) {
  PriceProfile::scaleBuckets(sums, hist, N, total, scale);
  return largestBucket(hist, N);
}

int64_t levelsPortable(const double* hist, int N, double maxV, int* level) {
  if (maxV == 0.0) maxV = 1.0;
  int64_t sum = 0;
  for (int i = 0; i < N; ++i) {
    level[i] = truncateToInt(hist[i] / maxV * 100.0);
    sum += level[i];
  }
  std::fill_n(level + N, 7, 0);
  return sum;
}

constexpr int kMaskWords = 4;

// Clears the bits of buckets N and above, and those below first.

int zoneMasksPortable(const int* level, int N, int below, uint64_t* candidates, uint64_t* fall, uint64_t* rise) {
  std::fill_n(candidates, kMaskWords, 0);
  std::fill_n(fall, kMaskWords, 0);
  std::fill_n(rise, kMaskWords, 0);
  int first = -1;
  for (int i = 0; i < N; ++i) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    if (level[i] >= 60 && i < N - 1) {
      candidates[i >> 6] |= bit;
      if (first < 0 || level[i] > level[first]) first = i;
    }
    if (i > 0 && level[i] < below && level[i] < level[i - 1]) fall[i >> 6] |= bit;
    if (i > 0 && level[i] < below && level[i] > level[i - 1]) rise[i >> 6] |= bit;
  }
  return first;
}

int64_t scaledLevelsPortable(const double* sums, double* hist, int N, double total, int* level) {
  return levelsPortable(hist, N, scaleBucketsPortable(sums, hist, N, total, 1.0), level);
}

#ifdef QVR_AVX2_TARGET

// Clears the bits of buckets n and above in the word that holds bucket n; the
// words after it hold none.
void clearFrom(uint64_t* set, int n) {
  if (n >> 6 < kMaskWords) set[n >> 6] &= (uint64_t{1} << (n & 63)) - 1;
}

// The lanes of the last 0 to 4 buckets of a run, as bit masks.
constexpr int64_t kRunEnd[5][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};

// Mask row n of kRunEnd, for four doubles.
QVR_AVX2_INLINE __m256d runEnd(int n) {
  return _mm256_castsi256_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(kRunEnd[n])));
}

// lowest and highest over four lanes at a time, the lanes starting from +inf
// and -inf so that no NaN enters them, then taken into lowest and highest as
// the walk takes a value.
QVR_AVX2 void extremesAvx2(const double* low, const double* high, int count, double& lowest, double& highest) {
  if (count < 8) return extremesPortable(low, high, count, lowest, highest);
  __m256d lows = _mm256_set1_pd(HUGE_VAL);
  __m256d highs = _mm256_set1_pd(-HUGE_VAL);
  __m256d lows2 = lows;
  __m256d highs2 = highs;
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    lows = _mm256_min_pd(_mm256_loadu_pd(low + i), lows);
    highs = _mm256_max_pd(_mm256_loadu_pd(high + i), highs);
    lows2 = _mm256_min_pd(_mm256_loadu_pd(low + i + 4), lows2);
    highs2 = _mm256_max_pd(_mm256_loadu_pd(high + i + 4), highs2);
  }
  lows = _mm256_min_pd(lows2, lows);
  highs = _mm256_max_pd(highs2, highs);
  if (i + 4 <= count) {
    lows = _mm256_min_pd(_mm256_loadu_pd(low + i), lows);
    highs = _mm256_max_pd(_mm256_loadu_pd(high + i), highs);
    i += 4;
  }
  double l[4], h[4];
  _mm256_storeu_pd(l, lows);
  _mm256_storeu_pd(h, highs);
  extremesPortable(l, h, 4, lowest, highest);
  extremesPortable(low + i, high + i, count - i, lowest, highest);
}

// Four bars at a time, each lane as PriceProfile::runOf: the floor of a
// bucket distance in range is exact, and so are the bucket numbers and the
// span hi - lo + 1 formed from it in doubles (all below 2^33).
QVR_AVX2 void workRunsAvx2(const double* low, const double* high, const double* volume, int count, double lowest,
                           double width, int N, BucketRuns runs) {
  const __m256d l = _mm256_set1_pd(lowest);
  const __m256d w = _mm256_set1_pd(width);
  const __m256d bottom = _mm256_set1_pd(-2147483648.0);
  const __m256d top = _mm256_set1_pd(2147483648.0);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d lastBucket = _mm256_set1_pd(static_cast<double>(N) - 1.0);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d xl = _mm256_div_pd(_mm256_sub_pd(_mm256_loadu_pd(low + i), l), w);
    const __m256d xh = _mm256_div_pd(_mm256_sub_pd(_mm256_loadu_pd(high + i), l), w);
    const __m256d inRange =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(xl, bottom, _CMP_GE_OQ), _mm256_cmp_pd(xl, top, _CMP_LT_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(xh, bottom, _CMP_GE_OQ), _mm256_cmp_pd(xh, top, _CMP_LT_OQ)));
    const __m256d lo = _mm256_add_pd(_mm256_floor_pd(xl), one);
    const __m256d hi = _mm256_add_pd(_mm256_floor_pd(xh), one);
    const __m256d span = _mm256_add_pd(_mm256_sub_pd(hi, lo), one);
    const __m256d share = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_div_pd(_mm256_loadu_pd(volume + i), span)));
    const __m256d begin = _mm256_max_pd(lo, _mm256_setzero_pd());
    const __m256d end = _mm256_add_pd(_mm256_min_pd(hi, lastBucket), one);
    // Only a run that covers a bucket has a begin and an end in the int range (0..N).
    const __m256d covers = _mm256_and_pd(inRange, _mm256_cmp_pd(end, begin, _CMP_GT_OQ));
    _mm256_storeu_pd(runs.share + i, _mm256_and_pd(share, covers));
    const __m128i b = _mm256_cvttpd_epi32(_mm256_and_pd(begin, covers));
    const __m128i length = _mm_sub_epi32(_mm256_cvttpd_epi32(_mm256_and_pd(end, covers)), b);
    const __m128i head = _mm_andnot_si128(_mm_set1_epi32(3),
                                          _mm_max_epi32(_mm_sub_epi32(length, _mm_set1_epi32(1)), _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.start + i), _mm_sub_epi32(_mm_setzero_si128(), head));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.last + i), _mm_add_epi32(b, head));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(runs.lanes + i), _mm_sub_epi32(length, head));
  }
  // The last few bars once more with the three before them: working a run out
  // again writes the same run.
  if (i < count && count >= 4)
    return workRunsAvx2(
        low + count - 4, high + count - 4, volume + count - 4, 4, lowest, width, N,
        {runs.share + count - 4, runs.start + count - 4, runs.last + count - 4, runs.lanes + count - 4});
  workRunsPortable(low + i, high + i, volume + i, count - i, lowest, width, N,
                   {runs.share + i, runs.start + i, runs.last + i, runs.lanes + i});
}

// Adds share to the four buckets at p.
QVR_AVX2_INLINE void addGroup(double* p, __m256d share) {
  _mm256_storeu_pd(p, _mm256_add_pd(_mm256_loadu_pd(p), share));
}

// Adds share to the groups of four at end + k, end + k + 4, ... up to end, for
// k a negative multiple of 4: an index counted up to zero, four instructions a
// group. Written out, since the compiler steps a pointer and compares it with
// end instead, an instruction more. The sum is share + bucket, as addGroup's.
QVR_AVX2_INLINE void addGroupsUpTo(double* end, ptrdiff_t k, __m256d share) {
  __m256d sum;
  // Tells the compiler which memory the loop reads and writes: the buckets from end + k on.
  auto* buckets = reinterpret_cast<double(*)[]>(end + k);
  asm volatile(
      "1:\n\t"
      "vaddpd (%[end],%[k],8), %[share], %[sum]\n\t"
      "vmovupd %[sum], (%[end],%[k],8)\n\t"
      "add $4, %[k]\n\t"
      "jnz 1b"
      : [k] "+r"(k), [sum] "=&x"(sum), "+m"(*buckets)
      : [end] "r"(end), [share] "x"(share)
      : "cc");
}

QVR_AVX2 double addRunsAvx2(double* hist, BucketRuns runs, const double* volumes, int count, double total) {
  for (int i = 0; i > -count; --i) {
    total += volumes[i];
    const __m256d share = _mm256_set1_pd(runs.share[i]);
    double* const last = hist + runs.last[i];
    if (runs.start[i] != 0) addGroupsUpTo(last, runs.start[i], share);
    // The last lanes; those past the run (all four for a run of no bucket) gain +0.0.
    addGroup(last, _mm256_and_pd(share, runEnd(runs.lanes[i])));
  }
  return total;
}

// The largest of four lanes as the scalar walk keeps it: the first element,
// replaced only by a strictly greater one. Lanes 1 to 3 start from -inf, so a
// NaN never enters them, and lane 0 from hist[0] itself; the lanes are then
// taken in order. The result equals the walk's but for the sign of a zero,
// which no caller tells apart (a zero largest is replaced by 1.0).
QVR_AVX2_INLINE __m256d startLargest(__m256d first) {
  return _mm256_blend_pd(_mm256_max_pd(first, _mm256_set1_pd(-HUGE_VAL)), first, 0b0001);
}

QVR_AVX2_INLINE double largestOf(__m256d lanes) {
  double l[4];
  _mm256_storeu_pd(l, lanes);
  double largest = l[0];
  for (int k = 1; k < 4; ++k) largest = l[k] > largest ? l[k] : largest;
  return largest;
}

// Four buckets over total, rounded to single precision: _mm256_cvtpd_ps rounds
// as the scalar conversion does, out of range and NaN included.
QVR_AVX2_INLINE __m256d normalized(const double* hist, __m256d total) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_div_pd(_mm256_loadu_pd(hist), total)));
}

// Step 9 of accumulate for N >= 4: returns the largest bucket, 1.0 for a zero one.
QVR_AVX2_INLINE double normalizeAvx2(const double* sums, double* hist, int N, double total) {
  const __m256d t = _mm256_set1_pd(total);
  __m256d v = normalized(sums, t);
  _mm256_storeu_pd(hist, v);
  __m256d lanes = startLargest(v);
  int j = 4;
  for (; j + 4 <= N; j += 4) {
    v = normalized(sums + j, t);
    _mm256_storeu_pd(hist + j, v);
    lanes = _mm256_max_pd(v, lanes);
  }
  double largest = largestOf(lanes);
  for (; j < N; ++j) {
    hist[j] = roundToFloat(sums[j] / total);
    largest = hist[j] > largest ? hist[j] : largest;
  }
  return largest == 0.0 ? 1.0 : largest;
}

// Step 11 of accumulate for N >= 4: returns the largest bucket after it.
QVR_AVX2_INLINE double rescaleAvx2(double* hist, int N, double scale, double largest) {
  const __m256d s = _mm256_set1_pd(scale);
  const __m256d l = _mm256_set1_pd(largest);
  __m256d v = _mm256_div_pd(_mm256_mul_pd(s, _mm256_loadu_pd(hist)), l);
  _mm256_storeu_pd(hist, v);
  __m256d lanes = startLargest(v);
  int j = 4;
  for (; j + 4 <= N; j += 4) {
    v = _mm256_div_pd(_mm256_mul_pd(s, _mm256_loadu_pd(hist + j)), l);
    _mm256_storeu_pd(hist + j, v);
    lanes = _mm256_max_pd(v, lanes);
  }
  double result = largestOf(lanes);
  for (; j < N; ++j) {
    hist[j] = (scale * hist[j]) / largest;
    result = hist[j] > result ? hist[j] : result;
  }
  return result;
}

QVR_AVX2 double scaleBucketsAvx2(const double* sums, double* hist, int N, double total, double scale) {
  if (N < 4) return scaleBucketsPortable(sums, hist, N, total, scale);
  return rescaleAvx2(hist, N, scale, normalizeAvx2(sums, hist, N, total));
}

// Four levels, the percents truncated (_mm256_cvttpd_epi32 gives INT_MIN
// where truncateToInt does), stored and added to the four sums.
QVR_AVX2_INLINE __m256i addLevels(int* level, __m256d percent, __m256i sums) {
  const __m128i l = _mm256_cvttpd_epi32(percent);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(level), l);
  return _mm256_add_epi64(sums, _mm256_cvtepi32_epi64(l));
}

QVR_AVX2_INLINE int64_t sumOf(__m256i sums) {
  int64_t s[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(s), sums);
  return s[0] + s[1] + s[2] + s[3];
}

QVR_AVX2 int64_t levelsAvx2(const double* hist, int N, double maxV, int* level) {
  if (maxV == 0.0) maxV = 1.0;
  const __m256d m = _mm256_set1_pd(maxV);
  const __m256d hundred = _mm256_set1_pd(100.0);
  __m256i sums = _mm256_setzero_si256();
  int j = 0;
  for (; j + 4 <= N; j += 4)
    sums = addLevels(level + j, _mm256_mul_pd(_mm256_div_pd(_mm256_loadu_pd(hist + j), m), hundred), sums);
  int64_t sum = sumOf(sums);
  for (; j < N; ++j) {
    level[j] = truncateToInt(hist[j] / maxV * 100.0);
    sum += level[j];
  }
  std::fill_n(level + N, 7, 0);
  return sum;
}

QVR_AVX2 int64_t scaledLevelsAvx2(const double* sums, double* hist, int N, double total, int* level) {
  if (N < 4) return scaledLevelsPortable(sums, hist, N, total, level);
  const double largest = normalizeAvx2(sums, hist, N, total);
  if (!(largest > 0.0 && largest <= DBL_MAX)) return levelsAvx2(hist, N, rescaleAvx2(hist, N, 1.0, largest), level);
  // Every bucket over a positive and finite largest one is at most 1.0, and
  // that one is exactly 1.0: it is the largest after scaling, and dividing by
  // it (1.0) changes nothing, so each level is its bucket times 100.
  const __m256d l = _mm256_set1_pd(largest);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d hundred = _mm256_set1_pd(100.0);
  __m256i levelSums = _mm256_setzero_si256();
  int j = 0;
  for (; j + 4 <= N; j += 4) {
    const __m256d v = _mm256_div_pd(_mm256_mul_pd(one, _mm256_loadu_pd(hist + j)), l);
    _mm256_storeu_pd(hist + j, v);
    levelSums = addLevels(level + j, _mm256_mul_pd(v, hundred), levelSums);
  }
  int64_t sum = sumOf(levelSums);
  for (; j < N; ++j) {
    hist[j] = (1.0 * hist[j]) / largest;
    level[j] = truncateToInt(hist[j] * 100.0);
    sum += level[j];
  }
  std::fill_n(level + N, 7, 0);
  return sum;
}

// One bit for each of eight lanes that are all ones.
QVR_AVX2_INLINE uint64_t bits(__m256i m) { return static_cast<uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(m))); }

QVR_AVX2 int zoneMasksAvx2(const int* level, int N, int below, uint64_t* candidates, uint64_t* fall, uint64_t* rise) {
  const __m256i t = _mm256_set1_epi32(below);
  const __m256i c = _mm256_set1_epi32(59);
  const __m256i lastBucket = _mm256_set1_epi32(N - 1);
  const __m256i eight = _mm256_set1_epi32(8);
  __m256i bucket = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i highest = _mm256_set1_epi32(INT_MIN);
  std::fill_n(candidates, kMaskWords, 0);
  std::fill_n(fall, kMaskWords, 0);
  std::fill_n(rise, kMaskWords, 0);
  // Eight buckets a step, 64 to a word, the last step reading into the seven
  // padding levels.
  for (int w = 0; 64 * w < N; ++w) {
    uint64_t cw = 0, fw = 0, rw = 0;
    for (int i = 64 * w; i < N && i < 64 * (w + 1); i += 8) {
      const __m256i cur = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + i));
      const __m256i prev = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + i - 1));
      const __m256i low = _mm256_cmpgt_epi32(t, cur);
      const __m256i candidate = _mm256_and_si256(_mm256_cmpgt_epi32(cur, c), _mm256_cmpgt_epi32(lastBucket, bucket));
      highest = _mm256_max_epi32(highest, _mm256_blendv_epi8(_mm256_set1_epi32(INT_MIN), cur, candidate));
      bucket = _mm256_add_epi32(bucket, eight);
      const int shift = i & 63;
      cw |= bits(candidate) << shift;
      fw |= bits(_mm256_and_si256(low, _mm256_cmpgt_epi32(prev, cur))) << shift;
      rw |= bits(_mm256_and_si256(low, _mm256_cmpgt_epi32(cur, prev))) << shift;
    }
    candidates[w] = cw;
    fall[w] = fw;
    rise[w] = rw;
  }
  fall[0] &= ~uint64_t{1};
  rise[0] &= ~uint64_t{1};
  clearFrom(fall, N);
  clearFrom(rise, N);
  // The highest of the eight lanes.
  highest = _mm256_max_epi32(highest, _mm256_permute2x128_si256(highest, highest, 1));
  highest = _mm256_max_epi32(highest, _mm256_shuffle_epi32(highest, 0b01001110));
  highest = _mm256_max_epi32(highest, _mm256_shuffle_epi32(highest, 0b10110001));
  const int top = _mm256_cvtsi256_si32(highest);
  if (top < 60) return -1;
  // The first candidate at that level.
  const __m256i m = _mm256_set1_epi32(top);
  for (int i = 0;; i += 8) {
    const uint64_t at = bits(_mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + i)), m)) &
                        (candidates[i >> 6] >> (i & 63));
    if (at != 0) return i + std::countr_zero(at);
  }
}
#endif

}  // namespace

const BucketKernels& portableBucketKernels() {
  static constexpr BucketKernels kPortable{extremesPortable,     workRunsPortable, addRunsPortable,
                                           scaleBucketsPortable, levelsPortable,   scaledLevelsPortable,
                                           zoneMasksPortable};
  return kPortable;
}

const BucketKernels* vectorBucketKernels() {
#ifdef QVR_AVX2_TARGET
  static constexpr BucketKernels kAvx2{extremesAvx2, workRunsAvx2,     addRunsAvx2,  scaleBucketsAvx2,
                                       levelsAvx2,   scaledLevelsAvx2, zoneMasksAvx2};
  if (processorHasAvx2()) return &kAvx2;
#endif
  return nullptr;
}

const BucketKernels& bucketKernels() {
  static const BucketKernels* const chosen = [] {
    const BucketKernels* vector = vectorBucketKernels();
    return vector != nullptr ? vector : &portableBucketKernels();
  }();
  return *chosen;
}

}  // namespace qvr
