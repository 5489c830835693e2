#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bar_feed.h"
#include "group_feed.h"

// A group being fed: its instance (kUnmade until its first row, kFailed when
// it could not be made), its bars so far and the order key and position of the
// last; stopped at a bar out of time order; in a slab, its rows there and then
// its next place among the slab's positions (0 between slabs). A cache line of
// its own: the groups at the ends of two runs fed by two threads at once would
// otherwise share one, which each would take from the other on every row.
struct alignas(64) FedGroup {
  static constexpr int kUnmade = -2, kFailed = -1;
  int id = kUnmade;
  bool stopped = false;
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

// A run of groups, fed by one thread at a time: those ranked first..first+count-1,
// whose positions are positions[0..rows-1] in rising order.
template <typename Code>
class Run {
 public:
  Run(const GroupFeed& feed, const Code* codes, const int64_t* rank, int64_t first, int64_t count,
      const int64_t* positions, int64_t rows)
      : feed_(feed), codes_(codes), rank_(rank), first_(first), positions_(positions), rows_(rows), groups_(count) {}

  // Feeds the run's rows slab by slab (the positions within slabPositions of
  // the slab's first), each slab's group after group, each group's in their
  // order: a group is fed all its bars of a slab while its instance is in the
  // caches.
  void run(Scratch& scratch) noexcept {
    const int64_t slab = std::max<int64_t>(feed_.slabPositions, 1);
    for (int64_t i = 0; i < rows_;) {
      const int64_t start = i, limit = positions_[i] < INT64_MAX - slab ? positions_[i] + slab : INT64_MAX;
      for (; i < rows_ && positions_[i] < limit && i - start < slab; ++i) {}
      feedSlab(scratch, start, i);
    }
  }

  const SuspectTally& tally() const { return tally_; }
  const FailedCalls& failures() const { return failures_; }
  int64_t uncreated() const { return uncreated_; }
  int64_t outOfOrder() const { return outOfOrder_; }
  int64_t outOfOrderBefore() const { return outOfOrderBefore_; }

 private:
  // positions_[from..to-1] into groups by a counting sort over the groups they have, then fed.
  void feedSlab(Scratch& s, int64_t from, int64_t to) {
    s.touched.clear();
    for (int64_t i = from; i < to; ++i) {
      const auto g = static_cast<size_t>(rank_[codes_[positions_[i]]] - first_);
      s.locals[i - from] = g;
      if (groups_[g].slabPlace++ == 0) s.touched.push_back(g);  // never beyond the reserve: at most one a position
    }
    size_t place = 0;
    for (const size_t g : s.touched) {
      const size_t rows = groups_[g].slabPlace;
      groups_[g].slabPlace = place;
      place += rows;
    }
    for (int64_t i = from; i < to; ++i) s.grouped[groups_[s.locals[i - from]].slabPlace++] = positions_[i];
    // Each group's places now end at its slabPlace, in the order of touched.
    size_t i = 0;
    for (const size_t g : s.touched) {
      FedGroup& group = groups_[g];
      for (; i < group.slabPlace; ++i) feed(s.grouped[i], group);
      group.slabPlace = 0;
    }
  }

  void feed(int64_t position, FedGroup& g) {
    if (g.id == FedGroup::kUnmade) g.id = made(codes_[position]);
    if (g.id < 0 || g.stopped) return;
    const int64_t row = feed_.rows != nullptr ? feed_.rows[position] : position;
    if (feed_.inOrder != 0) {
      const int64_t key = feed_.instant != nullptr ? feed_.instant[row]
                                                   : orderKey(feed_.bars.date[row], feed_.bars.time[row]);
      if (g.bars > 0 && key <= g.previousKey) {
        g.stopped = true;
        if (outOfOrder_ < 0 || position < outOfOrder_) {  // groups are fed one after another: keep the lowest
          outOfOrder_ = position;
          outOfOrderBefore_ = g.previousPosition;
        }
        return;
      }
      g.previousKey = key;
      g.previousPosition = position;
    }
    if (feed_.tallied != 0) tallySuspects(tally_, feed_.bars, row);
    ++g.bars;
    const int bar = feed_.bars.bar != nullptr ? feed_.bars.bar[row] : static_cast<int>(g.bars);
    const OutputSlots slots{feed_.outputs, feed_.outputCount, feed_.outStride};
    noteFailure(failures_, row,
                feedRow(feed_.setBar, feed_.value, g.id, feed_.bars, row, bar, feed_.calls, slots, feed_.out + row));
  }

  int made(Code code) {
    const int id = feed_.init(feed_.caller, feed_.key, feed_.symbols[code]);
    if (id < 0) {
      ++uncreated_;
      return FedGroup::kFailed;
    }
    for (int32_t k = 0; k < feed_.parameterCount; ++k) {
      feed_.setParameter(id, feed_.parameterIndexes[k], feed_.parameterValues[k]);
    }
    return id;
  }

  const GroupFeed& feed_;
  const Code* codes_;
  const int64_t* rank_;
  int64_t first_;
  const int64_t* positions_;
  int64_t rows_;
  std::vector<FedGroup> groups_;
  SuspectTally tally_{};
  FailedCalls failures_{0, -1, 0};
  int64_t uncreated_ = 0;
  int64_t outOfOrder_ = -1, outOfOrderBefore_ = -1;
};
