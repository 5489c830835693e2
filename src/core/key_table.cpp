#include "core/key_table.h"

#include <array>
#include <new>

#include "indicators/float_pcl.h"
#include "indicators/ratio.h"
#include "indicators/static_pcl.h"
#include "indicators/swing_pcl.h"
#include "indicators/swing_rsi.h"
#include "indicators/tsi_combo.h"
#include "indicators/vdvr_sum.h"
#include "indicators/vega.h"
#include "indicators/vix_diff.h"
#include "indicators/vol_delta.h"
#include "indicators/wall_ind.h"

namespace qvr {
namespace {

using Factory = std::unique_ptr<Indicator> (*)();

template <typename T>
std::unique_ptr<Indicator> make() {
  return std::unique_ptr<Indicator>(new (std::nothrow) T());
}

// One factory per row of the key table, in the same order.
constexpr std::array<Factory, 13> kFactories = {
    make<StaticPCL>,  // STATICPCL
    make<SwingRSI>,   // SWINGRSI
    make<FloatPCL>,   // FLOATPCL
    make<SwingPCL>,   // SWINGPCL
    make<Ratio>,      // RATIO
    make<VixDiff>,    // VIXDIFF
    make<VolDelta>,   // VOLDELTA
    make<VDVRSum>,    // VDVRS
    nullptr,          // MARKETMAP
    nullptr,          // SWINGMAP
    make<WallInd>,    // WALLIND
    make<TSICombo>,   // COMBO
    make<Vega>,       // VEGA
};

}  // namespace

std::unique_ptr<Indicator> createIndicator(int keyIndex) noexcept {
  if (keyIndex < 0 || keyIndex >= static_cast<int>(kFactories.size()) || !kFactories[keyIndex]) return nullptr;
  try {
    return kFactories[keyIndex]();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace qvr
