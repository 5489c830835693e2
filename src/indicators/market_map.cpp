/*
 * Rebuilds the profile on each new bar; other calls leave the outputs unchanged.
 */
#include "indicators/market_map.h"

namespace qvr {

int MarketMap::calculate(bool newBar) {
  if (!newBar) return 0;
  profile.build(*this, bucketCount, firstOffset, lastOffset);
  return 0;
}

}  // namespace qvr
