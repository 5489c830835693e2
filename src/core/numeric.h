#pragma once

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace qvr {

// lo when x < lo; otherwise hi when x > hi; otherwise x (a NaN x comes back unchanged).
inline double clamp(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// a > b ? a : b, so b for a NaN on either side and for equal values (+0.0 and
// -0.0 included). Where the processor has that very selection as one
// instruction it is used: compilers make the written form a branch, which on
// data that go either way costs more than the selection.
inline double firstIfGreater(double a, double b) {
#if defined(__SSE2__) || defined(_M_X64)
  return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(a), _mm_set_sd(b)));
#else
  return a > b ? a : b;
#endif
}

inline int clampInt(int x, int lo, int hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// Truncation toward zero. A value with no int form (NaN, infinities, magnitudes
// beyond the int range) becomes INT_MIN, so that a following clampInt raises it
// to the bottom of the range.
inline int truncateToInt(double x) {
  if (x > -2147483649.0 && x < 2147483648.0) return static_cast<int>(x);
  return INT_MIN;
}

// The value rounded to single precision and widened back, as the hardware
// conversion does it (round to nearest even; beyond the float range it gives an
// infinity or FLT_MAX), but without the undefined behaviour that C++ attaches to
// converting an out-of-range double to float.
inline double roundToFloat(double x) {
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (x >= -FLT_MAX && x <= FLT_MAX) return static_cast<double>(static_cast<float>(x));
  if (x >= kOverflow) return static_cast<double>(__builtin_huge_valf());
  if (x <= -kOverflow) return -static_cast<double>(__builtin_huge_valf());
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<double>(static_cast<float>(x));
}

// An interval that holds a value: low <= value <= high.
struct Bounds {
  double low, high;
};

// Bounds on the sum of the N values at x added one after another from 0, in any
// order, for values that are all 0 or above, or NaN: eight short chains of
// additions side by side instead of one long one, for a caller that often needs
// no more than where the sum lies.
//
// Any order of the additions rounds a sum of such values by at most (N - 1) *
// 2^-53 * (1 + tiny) times itself. The margin, 2^-44 times the sum taken here,
// covers that error twice (once for these chains, once for the other order)
// for N up to 128, with room for its own rounding; DBL_MIN covers the bits lost
// below the normal range. A NaN or an infinity anywhere, or a sum near
// overflow, gives the whole line.
template <int N>
inline Bounds nonNegativeSumBounds(const double* x) requires(N >= 8 && N <= 128) {
  constexpr int kChains = 8;
  double sum[kChains];
  for (int k = 0; k < kChains; ++k) sum[k] = x[k];
  [&]<int... k>(std::integer_sequence<int, k...>) { ((sum[k % kChains] += x[kChains + k]), ...); }
  (std::make_integer_sequence<int, N - kChains>{});
  for (int width = kChains / 2; width >= 1; width /= 2) {
    for (int k = 0; k < width; ++k) sum[k] += sum[k + width];
  }
  const double total = sum[0];
  if (!(total <= 0x1p1020)) return {-HUGE_VAL, HUGE_VAL};
  const double margin = total * 0x1p-44 + DBL_MIN;
  return {total - margin, total + margin};
}

// n * (n + 1) as a 32-bit int: wraps instead of overflowing for huge n.
inline int32_t productWithNext(int32_t n) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(n) * (static_cast<int64_t>(n) + 1)));
}

}  // namespace qvr
