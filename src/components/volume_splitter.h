#pragma once

#include <cstdint>

#include "core/series_buffer.h"

namespace qvr {

class Indicator;

// Splits each bar's volume1 - volume2 into up volume (a positive difference) and
// down volume (a negative one, as a positive amount), sums each side over the
// newest bars and smooths each sum with an EMA.
struct VolumeSplitter {
  static constexpr int kCapacity = 300;

  SeriesBuffer upSeries{kCapacity};
  SeriesBuffer downSeries{kCapacity};
  double upEma = 0;
  double downEma = 0;

  // Records the owner's newest bar (a new entry for a new bar, otherwise a
  // rewrite of the newest entry), sums the newest sumLength entries of each side
  // and takes one EMA step of length emaLength on each sum, on every call: a bar
  // updated k times moves the EMAs k steps. Owners pass sumLength <= 299.
  void update(const Indicator& owner, bool newBar, int32_t sumLength, int32_t emaLength, double& up, double& down);
};

}  // namespace qvr
