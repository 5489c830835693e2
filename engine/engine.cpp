// The engine's one call: every group of rows of a job fed to an instance of its
// own for every lane, on threads of the call's own.
//
// The groups are ranked by their first rows and cut into runs of about equal
// rows, a few for each thread, and the positions sorted by run. Each thread
// takes the next run (with all lanes, or a block of them) and feeds it: its rows slab by slab, each slab's
// group after group, each group's in their order, so that each instance sees
// its group's rows in order and stays in the caches while it is fed a slab.
// Where the groups' rows are interleaved, as in a market frame, the rows of a
// run mostly lie together, so that each thread reads and writes cache lines of
// its own; where each group's rows lie together, so do a run's.
#include "qvr/engine.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "core/build.h"
#include "core/catalog.h"
#include "group_runs.h"
#include "lane_instance.h"
#include "on_threads.h"

namespace qvr::engine {
namespace {

// The rows are fed in slabs of this many positions, which stay in the caches
// while the threads feed them, unless the job says otherwise.
constexpr int64_t kSlabPositions = int64_t{1} << 16;

// How many runs to cut `groups` groups into for `threads` threads. A run has
// at most Runs::kMostGroups groups, so that its instances stay in the caches
// from one slab to the next (64 was faster than 16, or than all of 400 symbols,
// with one thread and with four). With several threads, the same number of runs
// for each, so that runs of equal rows end together, and up to kRunsPerThread of
// them, so that a thread slowed by other work on its core takes fewer, as long
// as a run keeps kFewestGroups groups: where the groups' rows are interleaved, a
// run of fewer would share most of its cache lines with the runs beside it, each
// line then read from memory once for each of them. (400 groups on 15 threads:
// 45 runs, three each; 50 left a third of the threads a fourth run, and the call
// waited for them.)
size_t runCount(size_t threads, size_t groups) {
  constexpr size_t kMostGroups = 64, kRunsPerThread = 4, kFewestGroups = 8;
  const size_t cached = (groups + kMostGroups - 1) / kMostGroups;
  const size_t balanced =
      threads == 1 ? 1 : threads * std::clamp<size_t>(groups / kFewestGroups / threads, 1, kRunsPerThread);
  return std::max(cached, balanced);
}

// How many lanes a thread feeds side by side: all of them, each bar read once,
// unless there are fewer runs than threads (a grid over a few symbols), when the
// lanes are split into as many blocks as it takes to give every thread one.
int32_t lanesPerRun(size_t threads, size_t runs, int32_t lanes) {
  const size_t blocks =
      std::clamp<size_t>((threads + runs - 1) / std::max<size_t>(runs, 1), 1, static_cast<size_t>(lanes));
  return static_cast<int32_t>((static_cast<size_t>(lanes) + blocks - 1) / blocks);
}

// Writes each output row once a page, each thread a contiguous share of it, before
// the feed. The threads then fault in pages of their own (the system zeroing each
// as it hands it over) instead of meeting on the same fresh page: every run's rows
// are spread over the whole frame, so all threads would write to the same pages
// at about the same time. The feed writes every slot of a row it feeds again;
// where the job names its rows, out is left alone.
void touchOutputs(const QVR_EngineJob& job, int64_t threads) {
  constexpr int64_t kPageSlots = 4096 / sizeof(double);
  onThreads(threads, [&](int64_t t) {
    const int64_t from = job.positions * t / threads, to = job.positions * (t + 1) / threads;
    for (int32_t l = 0; l < job.laneCount; ++l) {
      const QVR_EngineLane& lane = job.lanes[l];
      for (int32_t j = 0; j < laneRows(lane); ++j) {
        double* const row = lane.out + j * lane.outStride;
        for (int64_t r = from; r < to; r += kPageSlots) row[r] = 0;
      }
    }
  });
}

template <typename Codes>
int feedGroups(QVR_EngineJob& job, std::vector<int> keyIndexes, Codes codes) {
  const size_t threads = static_cast<size_t>(job.threads);
  const int64_t slabPositions = job.slabPositions > 0 ? job.slabPositions : kSlabPositions;
  Feed feed{job, std::move(keyIndexes), slabPositions, {}};
  std::optional<Runs<Codes>> runs;
  std::vector<Scratch> scratch;
  try {
    if (job.warmup == QVR_ENGINE_WARMUP_NAN)
      for (int32_t l = 0; l < job.laneCount; ++l)
        feed.warmupAsks.push_back(warmupAsks(keyCatalog(kBuild)[feed.keyIndexes[l]], job.lanes[l]));
    const GroupSizes<Codes> sizes(codes, job.groupCount, job.positions, job.threads);
    job.largestGroup = job.groupCount > 0 ? *std::max_element(sizes.rows.begin(), sizes.rows.end()) : 0;
    if (job.bars.bar == nullptr && job.largestGroup > INT32_MAX) return QVR_ENGINE_TOO_MANY_BARS;
    const auto fed =
        static_cast<size_t>(std::count_if(sizes.rows.begin(), sizes.rows.end(), [](int64_t n) { return n > 0; }));
    const size_t wanted = runCount(threads, fed);
    runs.emplace(feed, codes, sizes, wanted, lanesPerRun(threads, std::min(wanted, fed), job.laneCount));
    const size_t slab = static_cast<size_t>(std::min(slabPositions, std::max<int64_t>(job.positions, 1)));
    for (size_t t = 0; t < std::min(threads, runs->all().size()); ++t) scratch.emplace_back(slab);
  } catch (const std::exception&) {
    return QVR_ENGINE_NO_MEMORY;
  }
  if (scratch.empty()) return QVR_ENGINE_FED;  // no rows
  // Each thread takes the next run as it finishes one, so that a thread slowed by
  // other work on its core feeds fewer.
  std::atomic<size_t> next{0};
  try {
    if (job.rows == nullptr) touchOutputs(job, std::min<int64_t>(static_cast<int64_t>(scratch.size()), 64));
    onThreads(static_cast<int64_t>(scratch.size()), [&](int64_t t) {
      for (size_t r = next++; r < runs->all().size(); r = next++) runs->all()[r].run(scratch[t]);
    });
  } catch (const std::exception&) {
    return QVR_ENGINE_NO_MEMORY;  // onThreads throws only before it runs anything; the touch changes no result
  }
  for (const Run<Codes>& r : runs->all()) {
    job.uncreated += r.uncreated();
    if (r.outOfOrder() >= 0 && (job.outOfOrder < 0 || r.outOfOrder() < job.outOfOrder)) {
      job.outOfOrder = r.outOfOrder();
      job.outOfOrderBefore = r.outOfOrderBefore();
    }
    mergeTally(job.suspects, r.tally());
    for (int32_t l = 0; l < r.laneCount(); ++l) {
      QVR_EngineLane& lane = job.lanes[r.firstLane() + l];
      FailedCalls all{lane.failedCount, lane.failedRow, lane.failedResult};
      all.merge(r.failures(l));
      lane.failedCount = all.count;
      lane.failedRow = all.firstRow;
      lane.failedResult = all.firstResult;
    }
  }
  return QVR_ENGINE_FED;
}

bool sound(const QVR_EngineJob& job) {
  if (job.abi != QVR_ENGINE_ABI || job.lanes == nullptr || job.laneCount < 1 || job.positions < 0 ||
      job.groupCount < (job.codes != nullptr ? 0 : 1) || job.calls < 1 || job.threads < 1 || job.slabPositions < 0 ||
      (job.codes != nullptr && job.codeBytes != 1 && job.codeBytes != 2 && job.codeBytes != 4 && job.codeBytes != 8))
    return false;
  for (int32_t l = 0; l < job.laneCount; ++l) {
    const QVR_EngineLane& lane = job.lanes[l];
    if (lane.parameterCount < 0 || lane.outputCount < 0 ||
        (lane.profile != nullptr && !soundProfile(*lane.profile, lane.outputCount)))
      return false;
    if (laneRows(lane) > 0 && lane.out == nullptr) return false;
  }
  return true;
}

int run(QVR_EngineJob& job) {
  job.largestGroup = 0;
  job.outOfOrder = job.outOfOrderBefore = -1;
  job.uncreated = 0;
  clearTally(job.suspects);
  if (!sound(job)) return QVR_ENGINE_BAD_JOB;
  for (int32_t l = 0; l < job.laneCount; ++l) {
    job.lanes[l].failedCount = 0;
    job.lanes[l].failedRow = -1;
    job.lanes[l].failedResult = 0;
  }
  std::vector<int> keyIndexes;
  for (int32_t l = 0; l < job.laneCount; ++l) {
    const KeyInfo* row = job.lanes[l].key != nullptr ? findKey(kBuild, job.lanes[l].key) : nullptr;
    if (row == nullptr) return QVR_ENGINE_UNKNOWN_KEY;
    keyIndexes.push_back(static_cast<int>(row - keyCatalog(kBuild).data()));
  }
  if (job.codes == nullptr) return feedGroups(job, std::move(keyIndexes), OneGroup{});
  switch (job.codeBytes) {
    case 1: return feedGroups(job, std::move(keyIndexes), static_cast<const int8_t*>(job.codes));
    case 2: return feedGroups(job, std::move(keyIndexes), static_cast<const int16_t*>(job.codes));
    case 4: return feedGroups(job, std::move(keyIndexes), static_cast<const int32_t*>(job.codes));
    default: return feedGroups(job, std::move(keyIndexes), static_cast<const int64_t*>(job.codes));
  }
}

}  // namespace
}  // namespace qvr::engine

extern "C" {

QVR_ENGINE_API int QVR_EngineRun(QVR_EngineJob* job) {
  if (job == nullptr) return QVR_ENGINE_BAD_JOB;
  try {
    return qvr::engine::run(*job);
  } catch (...) {
    return QVR_ENGINE_NO_MEMORY;
  }
}

QVR_ENGINE_API const char* QVR_EngineVersion(void) { return QVR_VERSION_STRING; }

QVR_ENGINE_API const char* QVR_EngineBuild(void) { return qvr::buildName(qvr::kBuild).data(); }

}  // extern "C"
