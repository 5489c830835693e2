#include "core/catalog.h"

#include <cstring>

#include "core/numeric.h"

namespace qvr {

const KeyInfo* findKey(Build build, const char* key) {
  if (key == nullptr) return nullptr;
  for (const KeyInfo& row : keyCatalog(build))
    if (std::strcmp(row.key, key) == 0) return &row;
  return nullptr;
}

const ParamInfo* findParam(std::span<const ParamInfo> params, int index) {
  for (const ParamInfo& p : params)
    if (p.index == index) return &p;
  return nullptr;
}

const OutputInfo* findOutput(std::span<const OutputInfo> outputs, int index) {
  for (const OutputInfo& o : outputs)
    if (o.first <= index && index <= o.last) return &o;
  return nullptr;
}

int paramInt(const ParamInfo& p, double value) {
  const int truncated = truncateToInt(value);
  switch (p.rule) {
    case ParamRule::ClampInt: return clampInt(truncated, static_cast<int>(p.low), static_cast<int>(p.high));
    case ParamRule::ZeroOrOne: return truncated == 0 || truncated == 1 ? truncated : 0;
    default: return truncated;
  }
}

double paramDouble(const ParamInfo& p, double value) {
  return p.rule == ParamRule::ClampDouble ? clamp(value, p.low, p.high) : value;
}

double paramStored(const ParamInfo& p, double value) {
  const bool integer = p.rule != ParamRule::ClampDouble && p.rule != ParamRule::Unclamped;
  return integer ? paramInt(p, value) : paramDouble(p, value);
}

}  // namespace qvr
