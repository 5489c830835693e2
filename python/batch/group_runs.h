#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "group_run.h"
#include "group_sizes.h"
#include "on_threads.h"

// The runs of groups to feed: the groups that have rows, ranked by their first
// positions, cut into `count` runs of about equal rows (each at least one
// group); the positions of each run in `order`, run after run, each run's in
// rising order (a counting sort by run, in slices on threads).
template <typename Code>
class Runs {
 public:
  Runs(const GroupFeed& feed, const Code* codes, const GroupSizes<Code>& sizes, size_t wanted)
      : rank_(feed.groupCount, -1) {
    std::vector<int64_t> ranked;
    for (int64_t g = 0; g < feed.groupCount; ++g) {
      if (sizes.rows[g] > 0) ranked.push_back(g);
    }
    std::sort(ranked.begin(), ranked.end(), [&](int64_t a, int64_t b) { return sizes.first[a] < sizes.first[b]; });
    for (size_t r = 0; r < ranked.size(); ++r) rank_[ranked[r]] = static_cast<int64_t>(r);
    const size_t count = std::clamp<size_t>(wanted, 1, std::max<size_t>(ranked.size(), 1));
    std::vector<uint32_t> runOf(feed.groupCount, 0);
    std::vector<int64_t> firsts, ends;  // each run's first rank and its place in order after its last position
    size_t first = 0;
    int64_t taken = 0;
    for (size_t r = 0; r < count; ++r) {
      const auto share = static_cast<int64_t>(static_cast<double>(feed.positions) * static_cast<double>(r + 1) /
                                              static_cast<double>(count));
      firsts.push_back(static_cast<int64_t>(first));
      size_t last = first;
      while (last < ranked.size() &&
             (last == first || (taken < share && last < ranked.size() - (count - 1 - r)) || r + 1 == count)) {
        taken += sizes.rows[ranked[last]];
        runOf[ranked[last]] = static_cast<uint32_t>(r);
        ++last;
      }
      ends.push_back(taken);
      first = last;
    }
    placeByRun(feed, codes, runOf, ends);
    for (size_t r = 0; r < count; ++r) {
      const int64_t begin = r == 0 ? 0 : ends[r - 1];
      const int64_t groups = (r + 1 < count ? firsts[r + 1] : static_cast<int64_t>(ranked.size())) - firsts[r];
      runs_.emplace_back(feed, codes, rank_.data(), firsts[r], groups, feed.order + begin, ends[r] - begin);
    }
  }

  std::vector<Run<Code>>& all() { return runs_; }

 private:
  // feed.order filled: the positions of each slice of positions counted per run, then placed at once.
  void placeByRun(const GroupFeed& feed, const Code* codes, const std::vector<uint32_t>& runOf,
                  const std::vector<int64_t>& ends) {
    const size_t runs = ends.size();
    const int64_t slices =
        std::clamp<int64_t>(std::min<int64_t>(feed.threads, feed.positions / static_cast<int64_t>(runs)), 1, 64);
    std::vector<std::vector<int64_t>> next(static_cast<size_t>(slices), std::vector<int64_t>(runs, 0));
    auto slice = [&](int64_t s) { return std::pair{feed.positions * s / slices, feed.positions * (s + 1) / slices}; };
    onThreads(slices, [&](int64_t s) {
      const auto [from, to] = slice(s);
      for (int64_t p = from; p < to; ++p) ++next[s][runOf[codes[p]]];
    });
    for (size_t r = 0; r < runs; ++r) {  // slice s's first position of run r goes after those of the slices before
      int64_t place = r == 0 ? 0 : ends[r - 1];
      for (int64_t s = 0; s < slices; ++s) place += std::exchange(next[s][r], place);
    }
    onThreads(slices, [&](int64_t s) {
      const auto [from, to] = slice(s);
      for (int64_t p = from; p < to; ++p) feed.order[next[s][runOf[codes[p]]]++] = p;
    });
  }

  std::vector<int64_t> rank_;
  std::vector<Run<Code>> runs_;
};
