#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "group_run.h"
#include "group_sizes.h"
#include "on_threads.h"

namespace qvr::engine {

// The runs of groups to feed: the groups that have rows, ranked by their first
// positions, cut into about `wanted` runs of about equal rows, each of at least
// one group and at most kMostGroups (so that a thread holds at most that many
// instances at once); the positions of each run in order, run after run, each
// run's in rising order (a counting sort by run, in slices on threads). Each
// run is fed once for each block of lanesPerRun lanes, the blocks of a run one
// after another in the list, so that the threads feeding them at once read the
// same bars.
template <typename Codes>
class Runs {
 public:
  static constexpr size_t kMostGroups = 64;

  Runs(const Feed& feed, Codes codes, const GroupSizes<Codes>& sizes, size_t wanted, int32_t lanesPerRun)
      : rank_(sizes.rows.size(), -1) {
    const QVR_EngineJob& job = feed.job;
    std::vector<int64_t> ranked;
    for (size_t g = 0; g < sizes.rows.size(); ++g) {
      if (sizes.rows[g] > 0) ranked.push_back(static_cast<int64_t>(g));
    }
    std::sort(ranked.begin(), ranked.end(), [&](int64_t a, int64_t b) { return sizes.first[a] < sizes.first[b]; });
    for (size_t r = 0; r < ranked.size(); ++r) {
      rank_[ranked[r]] = static_cast<int64_t>(r);
      rowsByRank_.push_back(sizes.rows[ranked[r]]);
    }
    const size_t count = std::clamp<size_t>(wanted, 1, std::max<size_t>(ranked.size(), 1));
    std::vector<uint32_t> runOf(sizes.rows.size(), 0);
    std::vector<int64_t> firsts, ends;  // each run's first rank and its place in order after its last position
    int64_t taken = 0;
    for (size_t first = 0; first < ranked.size();) {
      const size_t r = firsts.size();
      const int64_t share = r + 1 >= count
                                ? INT64_MAX
                                : static_cast<int64_t>(static_cast<double>(job.positions) * static_cast<double>(r + 1) /
                                                       static_cast<double>(count));
      firsts.push_back(static_cast<int64_t>(first));
      size_t last = first;
      do {
        taken += sizes.rows[ranked[last]];
        runOf[ranked[last]] = static_cast<uint32_t>(r);
        ++last;
      } while (last < ranked.size() && last - first < kMostGroups && taken < share);
      ends.push_back(taken);
      first = last;
    }
    if (ends.size() > 1) {
      order_ = std::make_unique_for_overwrite<int64_t[]>(static_cast<size_t>(job.positions));
      placeByRun(job, codes, runOf, ends);
    }
    for (size_t r = 0; r < ends.size(); ++r) {
      const int64_t begin = r == 0 ? 0 : ends[r - 1];
      const int64_t groups = (r + 1 < ends.size() ? firsts[r + 1] : static_cast<int64_t>(ranked.size())) - firsts[r];
      for (int32_t l = 0; l < job.laneCount; l += lanesPerRun) {
        runs_.emplace_back(feed, codes, rank_.data(), rowsByRank_.data(), firsts[r], groups,
                           order_ ? order_.get() + begin : nullptr, ends[r] - begin, l,
                           std::min(lanesPerRun, job.laneCount - l));
      }
    }
  }

  std::vector<Run<Codes>>& all() { return runs_; }

 private:
  // order_ filled (with one run, it stays null: the positions in their order): the positions of each slice
  // of positions counted per run, then placed at once.
  void placeByRun(const QVR_EngineJob& job, Codes codes, const std::vector<uint32_t>& runOf,
                  const std::vector<int64_t>& ends) {
    const auto runs = static_cast<int64_t>(ends.size());
    const int64_t slices =
        std::clamp<int64_t>(std::min<int64_t>(job.threads, job.positions / std::max<int64_t>(runs, 1)), 1, 64);
    std::vector<std::vector<int64_t>> next(static_cast<size_t>(slices), std::vector<int64_t>(runs, 0));
    auto slice = [&](int64_t s) { return std::pair{job.positions * s / slices, job.positions * (s + 1) / slices}; };
    onThreads(slices, [&](int64_t s) {
      const auto [from, to] = slice(s);
      for (int64_t p = from; p < to; ++p) ++next[s][runOf[codes[p]]];
    });
    for (int64_t r = 0; r < runs; ++r) {  // slice s's first position of run r goes after those of the slices before
      int64_t place = r == 0 ? 0 : ends[r - 1];
      for (int64_t s = 0; s < slices; ++s) place += std::exchange(next[s][r], place);
    }
    onThreads(slices, [&](int64_t s) {
      const auto [from, to] = slice(s);
      for (int64_t p = from; p < to; ++p) order_[next[s][runOf[codes[p]]]++] = p;
    });
  }

  std::vector<int64_t> rank_;
  std::vector<int64_t> rowsByRank_;
  std::unique_ptr<int64_t[]> order_;
  std::vector<Run<Codes>> runs_;
};

}  // namespace qvr::engine
