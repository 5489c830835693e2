#pragma once

#include "core/indicator.h"
#include "indicators/profile_map.h"

namespace qvr {

// "MARKETMAP": on every new bar, the volume-at-price profile of a fixed window of
// recent bars with its peak and zone marks (outputs as ProfileMap::value).
class MarketMap : public Indicator {
 public:
  int32_t bucketCount = 0;
  int32_t firstOffset = 0;
  int32_t lastOffset = 0;
  ProfileMap profile;

  // 0 bucketCount 1..199, 1 firstOffset 0..299, 2 lastOffset 0..299.
  void setParameter(int index, double value) override;
  // bucketCount 100; the offsets start at 0, a window of the newest bar alone.
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;
};

}  // namespace qvr
