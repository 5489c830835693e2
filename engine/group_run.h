#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bar_rows.h"
#include "core/indicator.h"
#include "instances.h"
#include "lane_instance.h"
#include "qvr/engine.h"
#include "suspect_tally.h"

namespace qvr::engine {

// A group being fed: whether its instances were made (at its first row; null
// after it where one could not be made, and once freed after its last row), its
// rows still to come, its bars so far and the order key and position of the
// last; stopped at a bar out of time order; in a slab, its rows there and then
// its next place among the slab's positions (0 between slabs). A cache line of
// its own: the groups at the ends of two runs fed by two threads at once would
// otherwise share one, which each would take from the other on every row.
struct alignas(64) FedGroup {
  bool made = false;
  bool stopped = false;
  int64_t left = 0;
  int64_t bars = 0;
  int64_t previousKey = 0;
  int64_t previousPosition = -1;
  size_t slabPlace = 0;
};

// A thread's room for putting a slab's positions of a run into groups.
struct Scratch {
  std::unique_ptr<int64_t[]> grouped;  // the positions, group after group
  std::unique_ptr<size_t[]> locals;    // each position's group in the run
  std::vector<size_t> touched;         // the groups the slab has, in the order of their first position

  explicit Scratch(size_t slab)
      : grouped(std::make_unique_for_overwrite<int64_t[]>(slab)),
        locals(std::make_unique_for_overwrite<size_t[]>(slab)) {
    touched.reserve(slab);
  }
};

// What every run of a call shares: the job, each lane's row in the key table,
// the rows fed per slab.
struct Feed {
  const QVR_EngineJob& job;
  std::vector<int> keyIndexes;
  int64_t slabPositions;
  std::vector<std::vector<int32_t>> warmupAsks;  // each lane's under warmup="nan", else none
};

// What the feed of a row asks, as a run of lanes firstLane.. reads it from the job.
struct Rules {
  Rules(const QVR_EngineJob& job, int32_t firstLane, int32_t laneCount)
      : rows(job.rows),
        instant(job.instant),
        bars(job.bars),
        lanes(job.lanes + firstLane),
        laneCount(laneCount),
        calls(job.calls),
        inOrder(job.inOrder != 0),
        tallied(job.tallied != 0 && firstLane == 0),
        noted(firstLane == 0) {}

  const int64_t* rows;
  const int64_t* instant;
  QVR_EngineBars bars;
  const QVR_EngineLane* lanes;
  int32_t laneCount;
  int32_t calls;
  bool inOrder;
  bool tallied;  // the runs of the first lanes count the suspect rows,
  bool noted;    // and note the bars out of order
};

// Each position's group: the job's codes, or OneGroup where it has none.
struct OneGroup {
  int64_t operator[](int64_t) const { return 0; }
};

// A run of groups for lanes firstLane..firstLane+laneCount-1, fed by one thread
// at a time: the groups ranked first..first+count-1, whose positions are
// positions[0..rows-1] in rising order (positions null: 0..rows-1) and whose row
// counts are rowsOf[rank]. A group's instances, one a lane, live from its first
// row to its last, so a run holds at most count * laneCount, and none once fed.
template <typename Codes>
class Run {
 public:
  Run(const Feed& feed, Codes codes, const int64_t* rank, const int64_t* rowsOf, int64_t first, int64_t count,
      const int64_t* positions, int64_t rows, int32_t firstLane, int32_t laneCount)
      : feed_(feed),
        job_(feed.job),
        codes_(codes),
        rank_(rank),
        first_(first),
        positions_(positions),
        rows_(rows),
        firstLane_(firstLane),
        laneCount_(laneCount),
        groups_(static_cast<size_t>(count)),
        instances_(static_cast<size_t>(count * laneCount)),
        failures_(static_cast<size_t>(laneCount)) {
    for (int64_t g = 0; g < count; ++g) groups_[g].left = rowsOf[first + g];
  }

  // Feeds the run's rows slab by slab (the positions within slabPositions of
  // the slab's first), each slab's group after group, each group's in their
  // order: a group is fed all its bars of a slab while its instance is in the
  // caches. The runs of the first lanes alone count suspect rows and note bars
  // out of order: the other lanes are fed the same rows.
  void run(Scratch& scratch) noexcept {
    // Read once: the calls into the instances might, for all the compiler knows, change the job.
    const Rules rules(job_, firstLane_, laneCount_);
    if (groups_.size() == 1) {
      feedOneGroup(rules);
      return;
    }
    const int64_t slab = std::max<int64_t>(feed_.slabPositions, 1);
    for (int64_t i = 0; i < rows_;) {
      const int64_t start = i, limit = at(i) < INT64_MAX - slab ? at(i) + slab : INT64_MAX;
      for (; i < rows_ && at(i) < limit && i - start < slab; ++i) {
      }
      feedSlab(rules, scratch, start, i);
    }
  }

  const SuspectTally& tally() const { return tally_; }
  // Of lane firstLane() + l: the rows whose set-bar calls failed.
  const FailedCalls& failures(int32_t l) const { return failures_[l]; }
  int32_t firstLane() const { return firstLane_; }
  int32_t laneCount() const { return laneCount_; }
  int64_t uncreated() const { return uncreated_; }
  int64_t outOfOrder() const { return outOfOrder_; }
  int64_t outOfOrderBefore() const { return outOfOrderBefore_; }

 private:
  int64_t at(int64_t i) const { return positions_ != nullptr ? positions_[i] : i; }

  // at(from..to-1) into groups by a counting sort over the groups they have, then fed.
  void feedSlab(const Rules& rules, Scratch& s, int64_t from, int64_t to) {
    s.touched.clear();
    for (int64_t i = from; i < to; ++i) {
      const auto g = static_cast<size_t>(rank_[codes_[at(i)]] - first_);
      s.locals[i - from] = g;
      if (groups_[g].slabPlace++ == 0) s.touched.push_back(g);  // never beyond the reserve: at most one a position
    }
    size_t place = 0;
    for (const size_t g : s.touched) {
      const size_t rows = groups_[g].slabPlace;
      groups_[g].slabPlace = place;
      place += rows;
    }
    for (int64_t i = from; i < to; ++i) s.grouped[groups_[s.locals[i - from]].slabPlace++] = at(i);
    // Each group's places now end at its slabPlace, in the order of touched.
    size_t i = 0;
    for (const size_t g : s.touched) {
      for (; i < groups_[g].slabPlace; ++i) feedLast(rules, s.grouped[i], g);
      groups_[g].slabPlace = 0;
    }
  }

  // Every position is the one group's, in order. Where the rows are the
  // positions, each block of them is first checked at once, in fewer steps than
  // row by row: a block whose bar times rise and whose bars are all plain is fed
  // straight to the group's instances, where they could all be made.
  void feedOneGroup(const Rules& rules) {
    constexpr int64_t kBlock = 256;
    FedGroup& group = groups_[0];
    const bool blocks = rules.rows == nullptr && positions_ == nullptr;
    for (int64_t from = 0; from < rows_; from += kBlock) {
      const int64_t to = std::min(rows_, from + kBlock);
      if (blocks && !group.stopped && clean(rules, group, from, to) && madeAll(from)) {
        feedBlock(rules, group, from, to);
        if (group.left == 0) freeAll();
      } else {
        for (int64_t p = from; p < to; ++p) feedLast(rules, at(p), 0);
      }
    }
  }

  // Whether the one group has all its instances, made at its first row (position `first`) where not yet.
  bool madeAll(int64_t first) {
    FedGroup& group = groups_[0];
    if (!group.made) {
      group.made = true;
      for (int32_t l = 0; l < laneCount_; ++l) made(instances_[l], codes_[first], firstLane_ + l);
    }
    for (int32_t l = 0; l < laneCount_; ++l)
      if (!instances_[l].ind) return false;
    return true;
  }

  void freeAll() {
    for (LaneInstance& instance : instances_) instance.reset();
  }

  // Rows from..to-1 of the one group, known to be in time order and plain, to its instances: lane after
  // lane, while the block's bars stay in the caches.
  void feedBlock(const Rules& rules, FedGroup& g, int64_t from, int64_t to) {
    for (int32_t l = 0; l < laneCount_; ++l)
      feedBlockTo(rules, instances_[l], rules.lanes[l], failures_[l], g.bars + 1 - from, from, to);
    g.bars += to - from;
    g.left -= to - from;
    if (rules.inOrder) {
      g.previousKey = keyOf(rules, to - 1);
      g.previousPosition = to - 1;
    }
  }

  int64_t keyOf(const Rules& rules, int64_t row) const {
    return rules.instant != nullptr ? rules.instant[row] : orderKey(rules.bars.date[row], rules.bars.time[row]);
  }

  // Whether rows from..to-1, fed after the group's bars so far, rise in time (where asked) and are all plain
  // bars (where they are counted): their checks would find nothing.
  bool clean(const Rules& rules, const FedGroup& g, int64_t from, int64_t to) const {
    const QVR_EngineBars& b = rules.bars;
    bool rising = true, plain = true;
    if (rules.inOrder) {
      if (g.bars > 0) rising = keyOf(rules, from) > g.previousKey;
      if (rules.instant != nullptr) {
        for (int64_t r = from + 1; r < to; ++r) rising &= rules.instant[r] > rules.instant[r - 1];
      } else {
        for (int64_t r = from + 1; r < to; ++r)
          rising &= orderKey(b.date[r], b.time[r]) > orderKey(b.date[r - 1], b.time[r - 1]);
      }
    }
    if (rules.tallied) {
      for (int64_t r = from; r < to; ++r)
        plain &= plainBar(BarInput{0, 0, 0, b.open[r], b.high[r], b.low[r], b.close[r], b.volume1[r], b.volume2[r]});
    }
    return rising && plain;
  }

  // Rows from..to-1 to one instance (row r as bar firstBar + r where there is no bar column), everything
  // the rows need read before them, where the calls into the instance cannot change it.
  [[gnu::flatten]] static void feedBlockTo(const Rules& rules, LaneInstance& instance, const QVR_EngineLane lane,
                                           FailedCalls& failures, int64_t firstBar, int64_t from, int64_t to) {
    const QVR_EngineBars bars = rules.bars;
    const int calls = rules.calls;
    Indicator& ind = *instance.ind;
    FailedCalls failed = failures;
    for (int64_t r = from; r < to; ++r) {
      const BarInput b = barAt(bars, r, bars.bar != nullptr ? bars.bar[r] : static_cast<int32_t>(firstBar + r));
      failed.note(r, setBarCalls(ind, b, calls));
      instance.write(lane, lane.out + r);
    }
    failures = failed;
  }

  // Bar b as `calls` set-bar calls while it forms; the first nonzero result (a failed download), else 0.
  static int setBarCalls(Indicator& ind, const BarInput& b, int calls) {
    int result = 0;
    for (int call = 1; call < calls; ++call) {
      const int r = ind.setBar(formingCall(b, call, calls), true);
      if (result == 0) result = r;
    }
    const int r = ind.setBar(b, true);
    return result != 0 ? result : r;
  }

  // Feeds the position to group g's instances, then frees them after its last.
  void feedLast(const Rules& rules, int64_t position, size_t g) {
    FedGroup& group = groups_[g];
    LaneInstance* const instances = &instances_[g * static_cast<size_t>(laneCount_)];
    if (!group.made) {
      group.made = true;
      for (int32_t l = 0; l < laneCount_; ++l) made(instances[l], codes_[position], firstLane_ + l);
    }
    if (!group.stopped) feed(rules, position, group, instances);
    if (--group.left == 0 || group.stopped) {
      for (int32_t l = 0; l < laneCount_; ++l) instances[l].reset();
    }
  }

  // All its steps inlined (the compiler would call the bar feed, the bar's making and the checks).
  [[gnu::flatten]] void feed(const Rules& rules, int64_t position, FedGroup& g, LaneInstance* instances) {
    const int64_t row = rules.rows != nullptr ? rules.rows[position] : position;
    const int32_t bar = rules.bars.bar != nullptr ? rules.bars.bar[row] : static_cast<int32_t>(g.bars + 1);
    const BarInput b = barAt(rules.bars, row, bar);
    if (rules.inOrder) {
      const int64_t key = rules.instant != nullptr ? rules.instant[row] : orderKey(b.date, b.time);
      if (g.bars > 0 && key <= g.previousKey) {
        g.stopped = true;
        if (rules.noted && (outOfOrder_ < 0 || position < outOfOrder_)) {  // groups are fed one after another
          outOfOrder_ = position;
          outOfOrderBefore_ = g.previousPosition;
        }
        return;
      }
      g.previousKey = key;
      g.previousPosition = position;
    }
    if (rules.tallied) tallySuspects(tally_, b, row);
    ++g.bars;
    feedLanes(rules, instances, b, row);
  }

  // Bar b, of row `row`, to each lane's instance (where it was made), and each one's outputs after it.
  void feedLanes(const Rules& rules, LaneInstance* instances, const BarInput& b, int64_t row) {
    for (int32_t l = 0; l < rules.laneCount; ++l) {
      if (!instances[l].ind) continue;
      const QVR_EngineLane& lane = rules.lanes[l];
      failures_[l].note(row, setBarCalls(*instances[l].ind, b, rules.calls));
      instances[l].write(lane, lane.out + row);
    }
  }

  // `into` given the instance of lane laneIndex for the group of `code`, or none where it cannot be made.
  void made(LaneInstance& into, int64_t code, int32_t laneIndex) {
    const QVR_EngineLane& lane = job_.lanes[laneIndex];
    const char* symbol = job_.symbols != nullptr ? job_.symbols[code] : nullptr;
    std::unique_ptr<Indicator> instance = newInstance(feed_.keyIndexes[laneIndex], symbol, lane.parameterIndexes,
                                                      lane.parameterValues, lane.parameterCount);
    const int32_t* asks = feed_.warmupAsks.empty() ? nullptr : feed_.warmupAsks[laneIndex].data();
    if (!instance || !into.hold(std::move(instance), lane, asks)) ++uncreated_;
  }

  const Feed& feed_;
  const QVR_EngineJob& job_;
  Codes codes_;
  const int64_t* rank_;
  int64_t first_;
  const int64_t* positions_;
  int64_t rows_;
  int32_t firstLane_;
  int32_t laneCount_;
  std::vector<FedGroup> groups_;
  std::vector<LaneInstance> instances_;  // group after group, a lane after another
  std::vector<FailedCalls> failures_;
  SuspectTally tally_{{-1, -1, -1, -1}, {}};
  int64_t uncreated_ = 0;
  int64_t outOfOrder_ = -1, outOfOrderBefore_ = -1;
};

}  // namespace qvr::engine
