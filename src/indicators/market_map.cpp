#include "indicators/market_map.h"

#include "core/catalog.h"

namespace qvr {

void MarketMap::setParameter(int index, double value) {
  const ParamInfo* p = findParam(tables::kMarketMapParams, index);
  if (p == nullptr) return;
  const int v = paramInt(*p, value);
  switch (index) {
    case 0: bucketCount = v; break;
    case 1: firstOffset = v; break;
    case 2: lastOffset = v; break;
  }
}

void MarketMap::reset() {
  for (const ParamInfo& row : tables::kMarketMapParams) setParameter(row.index, row.defaultValue);
}

int MarketMap::calculate(bool newBar) {
  if (!newBar) return 0;
  profile.build(*this, bucketCount, firstOffset, lastOffset);
  return 0;
}

double MarketMap::value(int index) const {
  return profile.value(index);
}

}  // namespace qvr
