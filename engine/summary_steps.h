// The walks of a profile's summary over its buckets and marks, plainly and, on
// x86-64, two doubles a step with SSE2 (which every x86-64 processor has). Both
// give the same index for every input.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
namespace paired {

// The lanes of a pair that hold x, as bits 0 and 1.
inline int equalBits(const double* p, __m128d x) { return _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(p), x)); }

// As the plain ones. Equal values are counted as -1 in two lanes, four values a step.
inline int32_t countOf(const double* v, int32_t n, double x) {
  const __m128d xs = _mm_set1_pd(x);
  __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
  const double* const end = v + n;
  const double* p = v;
  for (; p + 4 <= end; p += 4) {
    a = _mm_add_epi64(a, _mm_castpd_si128(_mm_cmpeq_pd(_mm_loadu_pd(p), xs)));
    b = _mm_add_epi64(b, _mm_castpd_si128(_mm_cmpeq_pd(_mm_loadu_pd(p + 2), xs)));
  }
  const __m128i lanes = _mm_add_epi64(a, b);
  int64_t count = -(_mm_cvtsi128_si64(lanes) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
  for (; p < end; ++p) count += *p == x ? 1 : 0;
  return static_cast<int32_t>(count);
}
inline int32_t firstFrom(const double* v, int32_t from, int32_t n, double x) {
  const __m128d xs = _mm_set1_pd(x);
  const double* const end = v + n;
  const double* p = v + from;
  for (; p + 2 <= end; p += 2)
    if (const int at = equalBits(p, xs); at != 0)
      return static_cast<int32_t>(p - v) + std::countr_zero(static_cast<unsigned>(at));
  return p < end && *p == x ? n - 1 : n;
}
inline int32_t lastUpTo(const double* v, int32_t upto, double x) {
  const __m128d xs = _mm_set1_pd(x);
  int32_t j = upto - 1;  // the pair j, j + 1 ends at upto
  for (; j >= 0; j -= 2)
    if (const int at = equalBits(v + j, xs); at != 0) return j + (at >> 1);
  return j == -1 && v[0] == x ? 0 : -1;
}

// As plain::fullest: the largest number and whether there is a NaN, over all
// values at once (the lanes start from -inf, which no NaN replaces), then the
// first value equal to the largest (a zero of either sign equals the other, and
// the walk keeps the first of equal values). Where there is a NaN, the plain
// walk finds the first.
inline int32_t fullest(const double* v, int32_t n) {
  const double* const end = v + n;
  __m128d most = _mm_set1_pd(-std::numeric_limits<double>::infinity()), nan = _mm_setzero_pd();
  const double* p = v;
  for (; p + 2 <= end; p += 2) {
    const __m128d pair = _mm_loadu_pd(p);
    most = _mm_max_pd(pair, most);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(pair, pair));
  }
  if (p < end) {
    const __m128d last = _mm_set1_pd(*p);
    most = _mm_max_pd(last, most);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(last, last));
  }
  if (_mm_movemask_pd(nan) != 0) return plain::fullest(v, n);
  return firstFrom(v, 0, n, _mm_cvtsd_f64(_mm_max_pd(most, _mm_shuffle_pd(most, most, 1))));
}

}  // namespace paired
namespace fastest = paired;
#else
namespace fastest = plain;
#endif

}  // namespace qvr::engine
