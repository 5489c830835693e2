#pragma once

// A double's bits, for tests that compare results bit for bit: signed zeros and
// NaN payloads count, and a NaN equals itself.
#include <bit>
#include <cstdint>

namespace qvr::testing {

inline uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

inline bool sameBits(double a, double b) { return bits(a) == bits(b); }

}  // namespace qvr::testing
