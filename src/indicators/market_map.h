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

  // The MARKETMAP rows of the catalog: 0 bucketCount, 1 firstOffset, 2 lastOffset.
  void setParameter(int index, double value) override;
  // Every parameter at its row's default: bucketCount 100, the offsets 0 (a
  // window of the newest bar alone).
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;
};

}  // namespace qvr
