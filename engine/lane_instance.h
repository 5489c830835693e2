// An instance of a lane, and what warmup="nan" remembers of its outputs.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "core/indicator.h"
#include "profile_summary.h"
#include "qvr/engine.h"

namespace qvr::engine {

// The rows a lane writes after each bar: its outputs, then its profile's summary.
inline int32_t laneRows(const QVR_EngineLane& lane) {
  return lane.outputCount + (lane.profile != nullptr ? QVR_ENGINE_SUMMARY_ROWS : 0);
}

// The outputs a lane reads after each bar: its own, then its profile's.
inline int32_t laneReads(const QVR_EngineLane& lane) {
  return lane.outputCount + static_cast<int32_t>(lane.profile != nullptr ? profileReads(*lane.profile) : 0);
}

// An output's warm-up is the bar from which it is defined (a count of bars, or
// the bar an event came): once an instance says it is defined, it stays so as
// the bars go on. So each output read is asked until it is, and not after.
struct LaneInstance {
  std::unique_ptr<Indicator> ind;
  std::unique_ptr<bool[]> defined;  // for each output read by the lane (laneReads) while masked: said defined
  int32_t pending = 0;              // outputs not yet said defined

  // Takes instance (null: none) for a lane of `reads` outputs read; false where the room for their warm-up
  // could not be had (then it holds none).
  bool hold(std::unique_ptr<Indicator> instance, int32_t reads, bool masked) {
    ind = std::move(instance);
    if (!ind || !masked || reads == 0) return true;
    defined.reset(new (std::nothrow) bool[static_cast<size_t>(reads)]());
    if (!defined) {
      ind.reset();
      return false;
    }
    pending = reads;
    return true;
  }

  void reset() {
    ind.reset();
    defined.reset();
    pending = 0;
  }

  // The lane's rows after the newest bar into out[j * lane.outStride], its
  // outputs NaN where not yet defined while masked and its profile summarised
  // from them so.
  void write(const QVR_EngineLane& lane, double* out) {
    const int64_t stride = lane.outStride;
    if (pending == 0) {
      for (int32_t j = 0; j < lane.outputCount; ++j) out[j * stride] = ind->value(lane.outputs[j]);
      if (lane.profile != nullptr)
        summarise(
            *lane.profile, [this](int32_t, int32_t index) { return ind->value(index); },
            out + lane.outputCount * stride, stride);
      return;
    }
    const auto masked = [this](int32_t place, int32_t index) {
      if (!defined[place] && ind->outputDefined(index)) {
        defined[place] = true;
        --pending;
      }
      return defined[place] ? ind->value(index) : std::numeric_limits<double>::quiet_NaN();
    };
    for (int32_t j = 0; j < lane.outputCount; ++j) out[j * stride] = masked(j, lane.outputs[j]);
    if (lane.profile != nullptr)
      summarise(
          *lane.profile,
          [&masked, first = lane.outputCount](int32_t place, int32_t index) { return masked(first + place, index); },
          out + lane.outputCount * stride, stride);
  }
};

}  // namespace qvr::engine
