// Which of a lane's output reads asks its instance whether it is defined, under warmup="nan".
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/catalog.h"
#include "profile_summary.h"
#include "qvr/engine.h"

namespace qvr::engine {

// The outputs a lane reads after each bar: its own, then its profile's.
inline int32_t laneReads(const QVR_EngineLane& lane) {
  return lane.outputCount + static_cast<int32_t>(lane.profile != nullptr ? profileReads(*lane.profile) : 0);
}

// The output index of a lane's place-th read: its outputs, then its profile's
// window low and high, buckets and marks.
inline int32_t readIndex(const QVR_EngineLane& lane, int32_t place) {
  if (place < lane.outputCount) return lane.outputs[place];
  const QVR_EngineProfile& p = *lane.profile;
  const int32_t k = place - lane.outputCount;
  if (k < 2) return k == 0 ? p.windowLow : p.windowHigh;
  return k - 2 < p.bucketCount ? p.firstBucket + (k - 2) : p.firstMark + (k - 2 - p.bucketCount);
}

// For each read of a lane of `key`, the read whose answer it takes: the first
// with an equal warm-up row (itself where it is that one, or has no row). An
// instance answers from the row alone, so one ask a row answers every read of
// it: SWINGRSI's twenty box outputs, or a profile's buckets and marks, are
// asked once a bar while they wait instead of once each.
inline std::vector<int32_t> warmupAsks(const KeyInfo& key, const QVR_EngineLane& lane) {
  std::vector<int32_t> asks(static_cast<size_t>(laneReads(lane)));
  std::vector<std::pair<const Warmup*, int32_t>> firsts;  // each row's warm-up, and its first read
  for (int32_t place = 0; place < static_cast<int32_t>(asks.size()); ++place) {
    asks[place] = place;
    const OutputInfo* row = findOutput(key.outputs, readIndex(lane, place));
    if (row == nullptr) continue;
    const auto first =
        std::find_if(firsts.begin(), firsts.end(), [&](const auto& f) { return *f.first == row->warmup; });
    if (first != firsts.end())
      asks[place] = first->second;
    else
      firsts.emplace_back(&row->warmup, place);
  }
  return asks;
}

}  // namespace qvr::engine
