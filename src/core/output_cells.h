#pragma once

#include <cstddef>

namespace qvr {

// A key's first run of outputs holds at least this many cells, those past its
// own outputs holding what an index outside them answers: a read of a small
// index beyond the outputs then takes the same path as a read of an output.
inline constexpr std::size_t kDirectOutputs = 16;

// The cells of a first run of n outputs.
constexpr std::size_t outputCells(std::size_t n) { return n < kDirectOutputs ? kDirectOutputs : n; }

}  // namespace qvr
