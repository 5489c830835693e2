#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "group_feed.h"
#include "on_threads.h"

// Each group's rows and first position, counted over the positions in slices
// on threads (each slice with counts of its own, so no more slices than rows a
// group).
template <typename Code>
struct GroupSizes {
  std::vector<int64_t> rows;
  std::vector<int64_t> first;

  GroupSizes(const GroupFeed& feed, const Code* codes) : rows(feed.groupCount, 0), first(feed.groupCount, -1) {
    const int64_t slices = std::clamp<int64_t>(
        std::min<int64_t>(feed.threads, feed.positions / std::max<int64_t>(feed.groupCount, 1)), 1, 64);
    if (slices == 1) {
      count(codes, 0, feed.positions);
      return;
    }
    std::vector<GroupSizes> parts;
    parts.reserve(slices);
    for (int64_t s = 0; s < slices; ++s) parts.emplace_back(feed.groupCount);
    onThreads(slices, [&](int64_t s) {
      parts[s].count(codes, feed.positions * s / slices, feed.positions * (s + 1) / slices);
    });
    for (const GroupSizes& part : parts) {  // in slice order: the first slice with a group's rows has its first
      for (int64_t g = 0; g < feed.groupCount; ++g) {
        if (part.rows[g] == 0) continue;
        if (rows[g] == 0) first[g] = part.first[g];
        rows[g] += part.rows[g];
      }
    }
  }

  explicit GroupSizes(int64_t groups) : rows(groups, 0), first(groups, -1) {}

  void count(const Code* codes, int64_t from, int64_t to) {
    for (int64_t p = from; p < to; ++p) {
      const Code c = codes[p];
      if (rows[c]++ == 0) first[c] = p;
    }
  }
};
