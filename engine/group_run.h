#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "bar_stamps.h"
#include "core/indicator.h"
#include "forming_bar.h"
#include "instances.h"
#include "qvr/engine.h"
#include "suspect_bars.h"

namespace qvr::engine {

// The order key of a date and time, as date_time_instants in frame.py makes it.
inline int64_t orderKey(int32_t date, int32_t time) {
  return static_cast<int64_t>(date) * (int64_t{1} << 32) + (static_cast<int64_t>(time) - INT32_MIN);
}

// Row `row` of the bars as bar number `bar`, its date and time from its stamp where there are stamps.
inline BarInput barAt(const QVR_EngineBars& b, int64_t row, int32_t bar) {
  const DateTime at = b.stamp != nullptr ? wallClock(b.stamp[row]) : DateTime{b.date[row], b.time[row]};
  return {bar, at.date, at.time, b.open[row], b.high[row], b.low[row], b.close[row], b.volume1[row], b.volume2[row]};
}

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
      : feed_(feed), job_(feed.job), codes_(codes), rank_(rank), first_(first), positions_(positions), rows_(rows),
        firstLane_(firstLane), laneCount_(laneCount), groups_(static_cast<size_t>(count)),
        instances_(static_cast<size_t>(count * laneCount)) {
    for (int64_t g = 0; g < count; ++g) groups_[g].left = rowsOf[first + g];
  }

  // Feeds the run's rows slab by slab (the positions within slabPositions of
  // the slab's first), each slab's group after group, each group's in their
  // order: a group is fed all its bars of a slab while its instance is in the
  // caches. The runs of the first lanes alone count suspect rows and note bars
  // out of order: the other lanes are fed the same rows.
  void run(Scratch& scratch) noexcept {
    if (groups_.size() == 1) {  // every position is the one group's, in order
      for (int64_t i = 0; i < rows_; ++i) feedLast(at(i), 0);
      return;
    }
    const int64_t slab = std::max<int64_t>(feed_.slabPositions, 1);
    for (int64_t i = 0; i < rows_;) {
      const int64_t start = i, limit = at(i) < INT64_MAX - slab ? at(i) + slab : INT64_MAX;
      for (; i < rows_ && at(i) < limit && i - start < slab; ++i) {}
      feedSlab(scratch, start, i);
    }
  }

  const SuspectTally& tally() const { return tally_; }
  int64_t uncreated() const { return uncreated_; }
  int64_t outOfOrder() const { return outOfOrder_; }
  int64_t outOfOrderBefore() const { return outOfOrderBefore_; }

 private:
  int64_t at(int64_t i) const { return positions_ != nullptr ? positions_[i] : i; }

  // at(from..to-1) into groups by a counting sort over the groups they have, then fed.
  void feedSlab(Scratch& s, int64_t from, int64_t to) {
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
      for (; i < groups_[g].slabPlace; ++i) feedLast(s.grouped[i], g);
      groups_[g].slabPlace = 0;
    }
  }

  // Feeds the position to group g's instances, then frees them after its last.
  void feedLast(int64_t position, size_t g) {
    FedGroup& group = groups_[g];
    std::unique_ptr<Indicator>* const instances = &instances_[g * static_cast<size_t>(laneCount_)];
    if (!group.made) {
      group.made = true;
      for (int32_t l = 0; l < laneCount_; ++l) instances[l] = made(codes_[position], firstLane_ + l);
    }
    if (!group.stopped) feed(position, group, instances);
    if (--group.left == 0 || group.stopped) {
      for (int32_t l = 0; l < laneCount_; ++l) instances[l].reset();
    }
  }

  void feed(int64_t position, FedGroup& g, std::unique_ptr<Indicator>* instances) {
    const int64_t row = job_.rows != nullptr ? job_.rows[position] : position;
    const int32_t bar = job_.bars.bar != nullptr ? job_.bars.bar[row] : static_cast<int32_t>(g.bars + 1);
    const BarInput b = barAt(job_.bars, row, bar);
    const bool noted = firstLane_ == 0;
    if (job_.inOrder != 0) {
      const int64_t key = job_.instant != nullptr ? job_.instant[row] : orderKey(b.date, b.time);
      if (g.bars > 0 && key <= g.previousKey) {
        g.stopped = true;
        if (noted && (outOfOrder_ < 0 || position < outOfOrder_)) {  // groups are fed one after another
          outOfOrder_ = position;
          outOfOrderBefore_ = g.previousPosition;
        }
        return;
      }
      g.previousKey = key;
      g.previousPosition = position;
    }
    if (job_.tallied != 0 && noted) tallySuspects(tally_, b, row);
    ++g.bars;
    const bool masked = job_.warmup == QVR_ENGINE_WARMUP_NAN;
    for (int32_t l = 0; l < laneCount_; ++l) {
      if (!instances[l]) continue;
      Indicator& ind = *instances[l];
      for (int call = 1; call < job_.calls; ++call) ind.setBar(formingBar(b, call, job_.calls), true);
      ind.setBar(b, true);
      const QVR_EngineLane& lane = job_.lanes[firstLane_ + l];
      double* const out = lane.out + row;
      for (int32_t j = 0; j < lane.outputCount; ++j) {
        const int index = lane.outputs[j];
        out[j * lane.outStride] = masked && !ind.outputDefined(index) ? std::numeric_limits<double>::quiet_NaN()
                                                                       : ind.value(index);
      }
    }
  }

  std::unique_ptr<Indicator> made(int64_t code, int32_t laneIndex) {
    const QVR_EngineLane& lane = job_.lanes[laneIndex];
    const char* symbol = job_.symbols != nullptr ? job_.symbols[code] : nullptr;
    std::unique_ptr<Indicator> instance = newInstance(feed_.keyIndexes[laneIndex], symbol, lane.parameterIndexes,
                                                      lane.parameterValues, lane.parameterCount);
    if (!instance) ++uncreated_;
    return instance;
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
  std::vector<std::unique_ptr<Indicator>> instances_;  // group after group, a lane after another
  SuspectTally tally_{{-1, -1, -1, -1}, {}};
  int64_t uncreated_ = 0;
  int64_t outOfOrder_ = -1, outOfOrderBefore_ = -1;
};

}  // namespace qvr::engine
