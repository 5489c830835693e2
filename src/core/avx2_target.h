// Code for x86-64 processors with AVX2, compiled beside the portable code and
// chosen at run time where the processor has it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QVR_AVX2_TARGET 1
#include <immintrin.h>
// A function compiled for AVX2, called only where processorHasAvx2().
#define QVR_AVX2 __attribute__((target("avx2")))
// A helper of such functions, inlined into them: its vector arguments never cross a call.
#define QVR_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#endif

namespace qvr {

// Whether this processor runs the AVX2 code (never where the build's target has none).
inline bool processorHasAvx2() {
#ifdef QVR_AVX2_TARGET
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace qvr
