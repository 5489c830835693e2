#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "on_threads.h"

namespace qvr::engine {

// Each group's rows and first position among positions 0..positions-1, counted
// in slices on `threads` threads (each slice with counts of its own, so no more
// slices than rows a group). With one group, every position is its.
template <typename Codes>
struct GroupSizes {
  std::vector<int64_t> rows;
  std::vector<int64_t> first;

  GroupSizes(Codes codes, int64_t groups, int64_t positions, int64_t threads) : rows(groups, 0), first(groups, -1) {
    const int64_t slices =
        std::clamp<int64_t>(std::min<int64_t>(threads, positions / std::max<int64_t>(groups, 1)), 1, 64);
    if (groups == 1 && positions > 0) {  // one group: nothing to count
      rows[0] = positions;
      first[0] = 0;
      return;
    }
    if (slices == 1) {
      count(codes, 0, positions);
      return;
    }
    std::vector<GroupSizes> parts;
    parts.reserve(slices);
    for (int64_t s = 0; s < slices; ++s) parts.emplace_back(groups);
    onThreads(slices, [&](int64_t s) { parts[s].count(codes, positions * s / slices, positions * (s + 1) / slices); });
    for (const GroupSizes& part : parts) {  // in slice order: the first slice with a group's rows has its first
      for (int64_t g = 0; g < groups; ++g) {
        if (part.rows[g] == 0) continue;
        if (rows[g] == 0) first[g] = part.first[g];
        rows[g] += part.rows[g];
      }
    }
  }

  explicit GroupSizes(int64_t groups) : rows(groups, 0), first(groups, -1) {}

  void count(Codes codes, int64_t from, int64_t to) {
    for (int64_t p = from; p < to; ++p) {
      const auto c = codes[p];
      if (rows[c]++ == 0) first[c] = p;
    }
  }
};

}  // namespace qvr::engine
