// An instance of a lane, and what warmup="nan" remembers of its outputs.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "core/indicator.h"
#include "profile_summary.h"
#include "qvr/engine.h"
#include "warmup_asks.h"

namespace qvr::engine {

// The rows a lane writes after each bar: its outputs, then its profile's summary.
inline int32_t laneRows(const QVR_EngineLane& lane) {
  return lane.outputCount + (lane.profile != nullptr ? QVR_ENGINE_SUMMARY_ROWS : 0);
}

// An output's warm-up is the bar from which it is defined (a count of bars, or
// the bar an event came): once an instance says it is defined, it stays so as
// the bars go on. So each output read is asked until it is, and not after, and
// only one read of each warm-up row asks (warmupAsks).
struct LaneInstance {
  std::unique_ptr<Indicator> ind;
  std::unique_ptr<bool[]> defined;  // for each output read by the lane (laneReads) while masked: said defined
  const int32_t* asks = nullptr;    // while masked: for each read, the read whose answer it takes (warmupAsks)
  int32_t pending = 0;              // outputs not yet said defined
  // The profile's buckets and marks as the instance holds them, where each lies in one run of its outputs;
  // else (and while masked) its reads copied into `copied` in their order (readIndex): the window's low and
  // high, the buckets, the marks.
  const double* buckets = nullptr;
  const double* marks = nullptr;
  std::unique_ptr<double[]> copied;

  // Takes instance (null: none) for `lane`, masked where the lane's warmupAsks (readAsks) are given; false
  // where the room for its warm-up or its profile could not be had (then it holds none).
  bool hold(std::unique_ptr<Indicator> instance, const QVR_EngineLane& lane, const int32_t* readAsks) {
    const bool masked = readAsks != nullptr;
    ind = std::move(instance);
    if (!ind) return true;
    if (lane.profile != nullptr) {
      const QVR_EngineProfile& p = *lane.profile;
      buckets = ind->outputRun(p.firstBucket, p.bucketCount);
      marks = ind->outputRun(p.firstMark, p.bucketCount);
      if (masked || buckets == nullptr || marks == nullptr) {
        copied.reset(new (std::nothrow) double[static_cast<size_t>(profileReads(p))]);
        if (!copied) return fail();
      }
    }
    const int32_t reads = laneReads(lane);
    if (!masked || reads == 0) return true;
    defined.reset(new (std::nothrow) bool[static_cast<size_t>(reads)]());
    if (!defined) return fail();
    asks = readAsks;
    pending = reads;
    return true;
  }

  void reset() {
    ind.reset();
    defined.reset();
    asks = nullptr;
    pending = 0;
    buckets = marks = nullptr;
    copied.reset();
  }

  // The lane's rows after the newest bar into out[j * lane.outStride], its
  // outputs NaN where not yet defined while masked and its profile summarised
  // from them so.
  void write(const QVR_EngineLane& lane, double* out) {
    const int64_t stride = lane.outStride;
    double* const summary = out + lane.outputCount * stride;
    if (pending == 0) {
      for (int32_t j = 0; j < lane.outputCount; ++j) out[j * stride] = ind->value(lane.outputs[j]);
      if (lane.profile != nullptr) summariseDefined(lane, summary);
      return;
    }
    for (int32_t j = 0; j < lane.outputCount; ++j) out[j * stride] = masked(j, lane.outputs[j]);
    if (lane.profile == nullptr) return;
    for (int32_t k = 0; k < profileReads(*lane.profile); ++k)
      copied[k] = masked(lane.outputCount + k, readIndex(lane, lane.outputCount + k));
    summariseCopied(*lane.profile, summary, stride);
  }

 private:
  bool fail() {
    reset();
    return false;
  }

  // Output `index`, the place-th the lane reads, or NaN while it is not yet defined. The read that
  // answers for it comes first, so it has been asked after this bar already.
  double masked(int32_t place, int32_t index) {
    if (!defined[place] && (asks[place] == place ? ind->outputDefined(index) : defined[asks[place]])) {
      defined[place] = true;
      --pending;
    }
    return defined[place] ? ind->value(index) : std::numeric_limits<double>::quiet_NaN();
  }

  // The lane's profile summary once every output is defined, read where the instance holds its buckets and
  // marks.
  void summariseDefined(const QVR_EngineLane& lane, double* out) {
    const QVR_EngineProfile& p = *lane.profile;
    if (buckets == nullptr || marks == nullptr) {
      for (int32_t k = 0; k < profileReads(p); ++k) copied[k] = ind->value(readIndex(lane, lane.outputCount + k));
      summariseCopied(p, out, lane.outStride);
      return;
    }
    summarise(p.bucketCount, ind->value(p.windowLow), ind->value(p.windowHigh), buckets, marks, out, lane.outStride);
  }

  // The summary of p from its reads in `copied`.
  void summariseCopied(const QVR_EngineProfile& p, double* out, int64_t stride) {
    const double* const reads = copied.get();
    summarise(p.bucketCount, reads[0], reads[1], reads + 2, reads + 2 + p.bucketCount, out, stride);
  }
};

}  // namespace qvr::engine
