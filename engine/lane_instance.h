// An instance of a lane, and what warmup="nan" remembers of its outputs.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include "core/indicator.h"
#include "qvr/engine.h"

namespace qvr::engine {

// An output's warm-up is the bar from which it is defined (a count of bars, or
// the bar an event came): once an instance says it is defined, it stays so as
// the bars go on. So each output is asked until it is, and not after.
struct LaneInstance {
  std::unique_ptr<Indicator> ind;
  std::unique_ptr<bool[]> defined;  // for each output of the lane while masked: said defined
  int32_t pending = 0;              // outputs not yet said defined

  // Takes instance (null: none) for a lane of `outputs` outputs; false where the room for its outputs could
  // not be had (then it holds none).
  bool hold(std::unique_ptr<Indicator> instance, int32_t outputs, bool masked) {
    ind = std::move(instance);
    if (!ind || !masked || outputs == 0) return true;
    defined.reset(new (std::nothrow) bool[static_cast<size_t>(outputs)]());
    if (!defined) {
      ind.reset();
      return false;
    }
    pending = outputs;
    return true;
  }

  void reset() {
    ind.reset();
    defined.reset();
    pending = 0;
  }

  // The lane's outputs after the newest bar into out[j * stride], NaN for those
  // not yet defined while masked.
  void write(const int32_t* outputs, int32_t count, double* out, int64_t stride) {
    if (pending == 0) {
      for (int32_t j = 0; j < count; ++j) out[j * stride] = ind->value(outputs[j]);
      return;
    }
    for (int32_t j = 0; j < count; ++j) {
      if (!defined[j] && ind->outputDefined(outputs[j])) {
        defined[j] = true;
        --pending;
      }
      out[j * stride] = defined[j] ? ind->value(outputs[j]) : std::numeric_limits<double>::quiet_NaN();
    }
  }
};

}  // namespace qvr::engine
