// The walks of a profile's summary over its buckets and marks, plainly and, on
// x86-64 processors with AVX2, four doubles a step. Both give the same index
// for every input.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/avx2_target.h"

namespace qvr::engine {

namespace plain {

// The fullest of v[0..n-1] as numpy's argmax finds it: the first NaN where
// there is one, else the first of the largest; -1 where every value is NaN.
inline int32_t fullest(const double* v, int32_t n) {
  int32_t peak = 0;
  for (int32_t j = 1; j < n && !std::isnan(v[peak]); ++j)
    if (!(v[j] <= v[peak])) peak = j;  // larger, or NaN
  if (!std::isnan(v[peak])) return peak;
  for (int32_t j = 0; j < n; ++j)
    if (!std::isnan(v[j])) return peak;
  return -1;
}

// How many of v[0..n-1] equal x, and the first from `from` on (n for none) and
// the last up to `upto` (-1 for none) that do.
inline int32_t countOf(const double* v, int32_t n, double x) {
  int32_t count = 0;
  for (int32_t j = 0; j < n; ++j) count += v[j] == x ? 1 : 0;
  return count;
}
inline int32_t firstFrom(const double* v, int32_t from, int32_t n, double x) {
  while (from < n && v[from] != x) ++from;
  return from;
}
inline int32_t lastUpTo(const double* v, int32_t upto, double x) {
  while (upto >= 0 && v[upto] != x) --upto;
  return upto;
}

}  // namespace plain

#ifdef QVR_AVX2_TARGET
namespace wide {

// The lanes of four values at p that hold x, as bits 0 to 3.
QVR_AVX2_INLINE int equalBits(const double* p, __m256d x) {
  return _mm256_movemask_pd(_mm256_cmp_pd(_mm256_loadu_pd(p), x, _CMP_EQ_OQ));
}

// As the plain ones, four values a step. Equal values are counted as -1 in the
// lanes, eight values a step.
QVR_AVX2 inline int32_t countOf(const double* v, int32_t n, double x) {
  const __m256d xs = _mm256_set1_pd(x);
  __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
  const double* const end = v + n;
  const double* p = v;
  for (; p + 8 <= end; p += 8) {
    a = _mm256_add_epi64(a, _mm256_castpd_si256(_mm256_cmp_pd(_mm256_loadu_pd(p), xs, _CMP_EQ_OQ)));
    b = _mm256_add_epi64(b, _mm256_castpd_si256(_mm256_cmp_pd(_mm256_loadu_pd(p + 4), xs, _CMP_EQ_OQ)));
  }
  int64_t lanes[4];
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_add_epi64(a, b));
  int64_t count = -(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  for (; p < end; ++p) count += *p == x ? 1 : 0;
  return static_cast<int32_t>(count);
}
QVR_AVX2 inline int32_t firstFrom(const double* v, int32_t from, int32_t n, double x) {
  const __m256d xs = _mm256_set1_pd(x);
  const double* const end = v + n;
  const double* p = v + from;
  for (; p + 4 <= end; p += 4)
    if (const int at = equalBits(p, xs); at != 0)
      return static_cast<int32_t>(p - v) + std::countr_zero(static_cast<unsigned>(at));
  return plain::firstFrom(v, static_cast<int32_t>(p - v), n, x);
}
QVR_AVX2 inline int32_t lastUpTo(const double* v, int32_t upto, double x) {
  const __m256d xs = _mm256_set1_pd(x);
  int32_t j = upto - 3;  // the four values j..j + 3 end at upto
  for (; j >= 0; j -= 4)
    if (const int at = equalBits(v + j, xs); at != 0) return j + 31 - std::countl_zero(static_cast<unsigned>(at));
  return plain::lastUpTo(v, j + 3, x);
}

// As plain::fullest: the largest number and whether there is a NaN, over all
// values at once (the lanes start from -inf, which no NaN replaces), then the
// first value equal to the largest (a zero of either sign equals the other, and
// the walk keeps the first of equal values). Where there is a NaN, the plain
// walk finds the first.
QVR_AVX2 inline int32_t fullest(const double* v, int32_t n) {
  const double* const end = v + n;
  __m256d most = _mm256_set1_pd(-std::numeric_limits<double>::infinity()), nan = _mm256_setzero_pd();
  const double* p = v;
  for (; p + 4 <= end; p += 4) {
    const __m256d four = _mm256_loadu_pd(p);
    most = _mm256_max_pd(four, most);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(four, four, _CMP_UNORD_Q));
  }
  double lanes[4];
  _mm256_storeu_pd(lanes, most);
  double largest = -std::numeric_limits<double>::infinity();
  bool anyNan = _mm256_movemask_pd(nan) != 0;
  for (const double l : lanes) largest = l > largest ? l : largest;
  for (; p < end; ++p) {
    largest = *p > largest ? *p : largest;
    anyNan |= std::isnan(*p);
  }
  return anyNan ? plain::fullest(v, n) : firstFrom(v, 0, n, largest);
}

}  // namespace wide
#endif

// The summary's walks, as one set.
struct SummarySteps {
  int32_t (*fullest)(const double* v, int32_t n);
  int32_t (*countOf)(const double* v, int32_t n, double x);
  int32_t (*firstFrom)(const double* v, int32_t from, int32_t n, double x);
  int32_t (*lastUpTo)(const double* v, int32_t upto, double x);
};

inline constexpr SummarySteps kPlainSummarySteps{plain::fullest, plain::countOf, plain::firstFrom, plain::lastUpTo};

// The AVX2 walks, or null where the processor (or the build's target) has none.
inline const SummarySteps* wideSummarySteps() {
#ifdef QVR_AVX2_TARGET
  static constexpr SummarySteps kWide{wide::fullest, wide::countOf, wide::firstFrom, wide::lastUpTo};
  if (processorHasAvx2()) return &kWide;
#endif
  return nullptr;
}

// The fastest walks this processor runs, chosen once.
inline const SummarySteps& summarySteps() {
  static const SummarySteps* const chosen = [] {
    const SummarySteps* w = wideSummarySteps();
    return w != nullptr ? w : &kPlainSummarySteps;
  }();
  return *chosen;
}

}  // namespace qvr::engine
