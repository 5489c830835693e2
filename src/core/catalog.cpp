#include "core/catalog.h"

#include <cstring>

#include "core/numeric.h"

namespace qvr {
namespace {

using namespace tables;
using O = OutsideRule;

constexpr std::span<const ParamInfo> kNoParams{};

// Rows in the order keys are compared; only SWINGRSI and VEGA differ per build.
template <Build B>
constexpr KeyInfo kKeys[] = {
    {"STATICPCL", "StaticPCL", kNoParams, kPivotOutputs, O::MinusOne},
    {"SWINGRSI", "SwingRSI",
     B == Build::Full || B == Build::SingleBox ? std::span<const ParamInfo>(kSwingRsiBoxParams)
                                               : std::span<const ParamInfo>(kSwingRsiParams),
     B == Build::Full        ? std::span<const OutputInfo>(kSwingRsiFullOutputs)
     : B == Build::SingleBox ? std::span<const OutputInfo>(kSwingRsiSingleOutputs)
                             : std::span<const OutputInfo>(kSwingRsiOutputs),
     O::Zero},
    {"FLOATPCL", "FloatPCL", kFloatPclParams, kPivotOutputs, O::Zero},
    {"SWINGPCL", "SwingPCL", kSwingPclParams, kPivotOutputs, O::Zero},
    {"RATIO", "Ratio", kRatioParams, kRatioOutputs, O::Zero},
    {"VIXDIFF", "VixDiff", kVixDiffParams, kVixDiffOutputs, O::Zero},
    {"VOLDELTA", "VolDelta", kVolDeltaParams, kVolDeltaOutputs, O::Zero},
    {"VDVRS", "VDVRSum", kVdvrsParams, kVdvrsOutputs, O::SameAsOutput0},
    {"MARKETMAP", "MarketMap", kMarketMapParams, kMarketMapOutputs, O::Zero},
    {"SWINGMAP", "SwingMap", kSwingMapParams, kSwingMapOutputs, O::Zero},
    {"WALLIND", "WallInd", kWallIndParams, kWallIndOutputs, O::Zero},
    {"COMBO", "TSICombo", kComboParams, kComboOutputs, O::Zero},
    {"VEGA", "Vega",
     B == Build::Early ? std::span<const ParamInfo>(kVegaEarlyParams) : std::span<const ParamInfo>(kVegaParams),
     kVegaOutputs, O::Zero},
};

}  // namespace

std::span<const KeyInfo> keyCatalog(Build build) {
  switch (build) {
    case Build::Full: return kKeys<Build::Full>;
    case Build::SingleBox: return kKeys<Build::SingleBox>;
    case Build::Standard: return kKeys<Build::Standard>;
    case Build::Early: return kKeys<Build::Early>;
  }
  return {};
}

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

int paramInt(const ParamInfo& p, double value) {
  const int truncated = truncateToInt(value);
  switch (p.rule) {
    case ParamRule::ClampInt:
      return clampInt(truncated, static_cast<int>(p.low), static_cast<int>(p.high));
    case ParamRule::ZeroOrOne:
      return truncated == 0 || truncated == 1 ? truncated : 0;
    default:
      return truncated;
  }
}

double paramDouble(const ParamInfo& p, double value) {
  return p.rule == ParamRule::ClampDouble ? clamp(value, p.low, p.high) : value;
}

}  // namespace qvr
