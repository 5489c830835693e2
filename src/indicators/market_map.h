#pragma once

#include <iterator>

#include "components/profile_map.h"
#include "core/bound_indicator.h"

namespace qvr {

// "MARKETMAP": on every new bar, the volume-at-price profile of a fixed window of
// recent bars with its peak and zone marks (outputs as ProfileMap::cells and marks).
class MarketMap : public BoundIndicator<MarketMap> {
 public:
  int32_t bucketCount = 0;
  int32_t firstOffset = 0;
  int32_t lastOffset = 0;
  ProfileMap profile;

  MarketMap() : BoundIndicator(kVolumes) {
    setOutputs(profile.cells, std::size(profile.cells), &kOutputZero, profile.marks, ProfileMap::kMarkOutput,
               std::size(profile.marks));
  }

  static constexpr std::span<const ParamInfo> kParams = tables::kMarketMapParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kMarketMapOutputs;
  static const std::span<const ParamBinding<MarketMap>> kBindings;
  int calculate(bool newBar) override;
};

// The offsets start at 0: a window of the newest bar alone.
inline constexpr ParamBinding<MarketMap> kMarketMapBindings[] = {
    {0, member<MarketMap, &MarketMap::bucketCount>},
    {1, member<MarketMap, &MarketMap::firstOffset>},
    {2, member<MarketMap, &MarketMap::lastOffset>},
};
inline constexpr std::span<const ParamBinding<MarketMap>> MarketMap::kBindings = kMarketMapBindings;

}  // namespace qvr
