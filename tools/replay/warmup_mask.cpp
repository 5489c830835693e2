/*
 * Decides bar by bar whether an output is past its warm-up, by listing the bars at which each
 * warm-up event happened. The constructor groups outputs by the event they wait for and takes
 * their start values, noteBar appends event bars, and defined passes the counts to the catalog's
 * rule. noteBar must run once after each bar, in order, because it compares with the state the
 * previous bar left.
 */
#include "warmup_mask.h"

#include <algorithm>
#include <bit>

namespace {

using qvr::WarmupEvent;

// The events read from the outputs rather than from the bars.
bool seenInOutputs(WarmupEvent e, bool rangesByDate) {
  return e == WarmupEvent::Swing || e == WarmupEvent::WindowSwings || e == WarmupEvent::Download ||
         (e == WarmupEvent::RangeEnd && !rangesByDate);
}

}  // namespace

WarmupMask::WarmupMask(const QvrLibrary& lib, int id, const qvr::KeyInfo& key,
                       const std::vector<std::pair<int, double>>& params)
    : lib_(lib), id_(id), key_(key), params_(params) {
  for (const qvr::OutputInfo& o : key.outputs) {
    const WarmupEvent e = o.warmup.event;
    if (e == WarmupEvent::None) continue;
    auto it = std::find_if(events_.begin(), events_.end(), [&](const Events& x) { return x.event == e; });
    if (it == events_.end()) it = events_.insert(events_.end(), Events{e, {}, {}, {}});
    for (int i = o.first; i <= o.last; ++i) {
      it->outputs.push_back(i);
      // Bits are compared instead of doubles because a NaN is unequal even to itself and would
      // look like a change on every bar.
      it->before.push_back(std::bit_cast<uint64_t>(lib.value(id, i)));
    }
  }
}

double WarmupMask::stored(int index) const {
  const qvr::ParamInfo* row = qvr::findParam(key_.params, index);
  double v = row->hasDefault ? row->defaultValue : 0;
  // When an index was set more than once, the last value wins.
  for (const auto& [i, value] : params_)
    if (i == index) v = qvr::paramStored(*row, value);
  return v;
}

void WarmupMask::noteBar(int32_t bar, int32_t date) {
  bars_ = bar;
  // lastDate_ starts at 0, so a first bar with a nonzero date counts as a new date.
  const bool newDate = date != lastDate_;
  lastDate_ = date;
  const qvr::ParamInfo* mode = nullptr;
  for (const qvr::ParamInfo& p : key_.params)
    if (std::string_view(p.name) == "wall_mode") mode = &p;
  const bool rangesByDate = mode == nullptr || stored(mode->index) == 0;
  for (Events& e : events_) {
    bool happened = false;
    if (seenInOutputs(e.event, rangesByDate)) {
      for (size_t i = 0; i < e.outputs.size(); ++i) {
        const uint64_t now = std::bit_cast<uint64_t>(lib_.value(id_, e.outputs[i]));
        happened = happened || now != e.before[i];
        // Updated for every output, even after a change is found. A stale entry would show up as
        // another event on the next bar.
        e.before[i] = now;
      }
    } else {
      happened = newDate;
    }
    // Tested after the comparison, so a change on a bar that is too early is absorbed and not
    // counted later.
    if (happened && bars_ >= fromBar(e.event)) e.bars.push_back(bars_);
  }
}

int64_t WarmupMask::fromBar(WarmupEvent e) const {
  for (const qvr::OutputInfo& o : key_.outputs)
    if (o.warmup.event == e) return qvr::warmupCount(o.warmup.from, [&](int p) { return stored(p); });
  return 0;
}

const WarmupMask::Events& WarmupMask::eventsOf(WarmupEvent e) const {
  static const Events kNone{WarmupEvent::None, {}, {}, {}};
  for (const Events& x : events_)
    if (x.event == e) return x;
  return kNone;
}

bool WarmupMask::defined(int index) const {
  const qvr::OutputInfo* row = qvr::findOutput(key_.outputs, index);
  // An index with no catalog row has no warm-up to wait for and is never masked.
  if (row == nullptr) return true;
  const Events& e = eventsOf(row->warmup.event);
  return qvr::warmupDone(
      row->warmup, [&](int p) { return stored(p); }, bars_, static_cast<int64_t>(e.bars.size()),
      [&](int64_t k) { return static_cast<int64_t>(bars_) - e.bars[static_cast<size_t>(k - 1)] + 1; });
}
