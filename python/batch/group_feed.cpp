// The Python package's loop over many groups of rows: each group fed to an
// instance of its own, on threads of this loop's own, in one call that Python
// makes with the GIL released.
//
// The groups are ranked by their first rows and cut into runs of about equal
// rows, a few for each thread, and the positions sorted by run. Each thread
// takes the next run and feeds it: its rows slab by slab, each slab's group
// after group, each group's in their order, so that each instance sees its
// group's rows in order and stays in the caches while it is fed a slab. Where
// the groups' rows are interleaved, as in a market frame, the rows of a run
// mostly lie together, so that each thread reads and writes cache lines of its
// own; where each group's rows lie together, so do a run's.
#include "group_feed.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "group_runs.h"
#include "on_threads.h"

namespace {

enum Result { kFed = 0, kNoMemory = 1, kTooManyBars = 2 };

// How many runs to cut `groups` groups into for `threads` threads. A run has
// at most kMostGroups groups, so that its instances stay in the caches from one
// slab to the next (64 was faster than 16, or than all of 400 symbols, with one
// thread and with four). With several threads, the same number of runs for each,
// so that runs of equal rows end together, and up to kRunsPerThread of them, so
// that a thread slowed by other work on its core takes fewer, as long as a run
// keeps kFewestGroups groups: where the groups' rows are interleaved, a run of
// fewer would share most of its cache lines with the runs beside it, each line
// then read from memory once for each of them. (400 groups on 15 threads: 45
// runs, three each; 50 left a third of the threads a fourth run, and the call
// waited for them.)
size_t runCount(size_t threads, size_t groups) {
  constexpr size_t kMostGroups = 64, kRunsPerThread = 4, kFewestGroups = 8;
  const size_t cached = (groups + kMostGroups - 1) / kMostGroups;
  const size_t balanced =
      threads == 1 ? 1 : threads * std::clamp<size_t>(groups / kFewestGroups / threads, 1, kRunsPerThread);
  return std::max(cached, balanced);
}

// Writes each output row once a page, each thread a contiguous share of it, before
// the feed. The threads then fault in pages of their own (the system zeroing each
// as it hands it over) instead of meeting on the same fresh page: every run's rows
// are spread over the whole frame, so all threads would write to the same pages
// at about the same time. The feed writes every slot again.
void touchOutputs(const GroupFeed& feed, int64_t threads) {
  constexpr int64_t kPageSlots = 4096 / sizeof(double);
  onThreads(threads, [&](int64_t t) {
    const int64_t from = feed.positions * t / threads, to = feed.positions * (t + 1) / threads;
    for (int32_t j = 0; j < feed.outputCount; ++j) {
      double* const row = feed.out + j * feed.outStride;
      for (int64_t r = from; r < to; r += kPageSlots) row[r] = 0;
    }
  });
}

template <typename Code>
Result feedGroups(GroupFeed& feed, const Code* codes) {
  const size_t threads = static_cast<size_t>(std::max(feed.threads, 1));
  std::optional<Runs<Code>> runs;
  std::vector<Scratch> scratch;
  try {
    const GroupSizes<Code> sizes(feed, codes);
    feed.largestGroup = feed.groupCount > 0 ? *std::max_element(sizes.rows.begin(), sizes.rows.end()) : 0;
    if (feed.bars.bar == nullptr && feed.largestGroup > INT32_MAX) return kTooManyBars;
    const auto fed =
        static_cast<size_t>(std::count_if(sizes.rows.begin(), sizes.rows.end(), [](int64_t n) { return n > 0; }));
    runs.emplace(feed, codes, sizes, runCount(threads, fed));
    const size_t slab = static_cast<size_t>(std::min(std::max<int64_t>(feed.slabPositions, 1), feed.positions));
    for (size_t t = 0; t < std::min(threads, runs->all().size()); ++t) scratch.emplace_back(slab);
  } catch (const std::exception&) {
    return kNoMemory;
  }
  // Each thread takes the next run as it finishes one, so that a thread slowed by
  // other work on its core feeds fewer.
  std::atomic<size_t> next{0};
  try {
    touchOutputs(feed, std::min<int64_t>(static_cast<int64_t>(scratch.size()), 64));
    onThreads(static_cast<int64_t>(scratch.size()), [&](int64_t t) {
      for (size_t r = next++; r < runs->all().size(); r = next++) runs->all()[r].run(scratch[t]);
    });
  } catch (const std::exception&) {
    return kNoMemory;  // onThreads throws only before it runs anything; the touch changes no result
  }
  for (const Run<Code>& r : runs->all()) {
    feed.uncreated += r.uncreated();
    if (r.outOfOrder() >= 0 && (feed.outOfOrder < 0 || r.outOfOrder() < feed.outOfOrder)) {
      feed.outOfOrder = r.outOfOrder();
      feed.outOfOrderBefore = r.outOfOrderBefore();
    }
    mergeTally(feed.suspects, r.tally());
    mergeFailures(feed.failures, r.failures());
  }
  return kFed;
}

}  // namespace

// Feeds every group of the call as GroupFeed describes it. Returns 0; 1 when
// memory for the loop's own bookkeeping could not be had, 2 when a group has
// more than 2147483647 rows and the bars no bar column (then nothing is fed).
// The caller guarantees that every code, row and output slot is inside its
// arrays.
extern "C" __attribute__((visibility("default"))) int qvr_batch_run_groups(GroupFeed* feed) {
  feed->largestGroup = 0;
  feed->outOfOrder = feed->outOfOrderBefore = -1;
  feed->uncreated = 0;
  clearTally(feed->suspects);
  clearFailures(feed->failures);
  switch (feed->codeBytes) {
    case 1: return feedGroups(*feed, static_cast<const int8_t*>(feed->codes));
    case 2: return feedGroups(*feed, static_cast<const int16_t*>(feed->codes));
    case 4: return feedGroups(*feed, static_cast<const int32_t*>(feed->codes));
    case 8: return feedGroups(*feed, static_cast<const int64_t*>(feed->codes));
    default: return kNoMemory;
  }
}
