#include <gtest/gtest.h>

#include "core/catalog.h"
#include "indicators/float_pcl.h"
#include "indicators/swing_map.h"
#include "indicators/swing_pcl.h"
#include "indicators/swing_rsi.h"
#include "indicators/wall_ind.h"
#include "support/bars.h"

namespace qvr {
namespace {

// The defaults are stored without what setting a parameter does beyond storing
// it, so a component that only such a rule reaches (the swing detector) must
// start in the state the row's default describes.
template <typename T>
void expectDetectorAtItsDefault(int lengthRow, int (*length)(const T&)) {
  const auto made = testing::created<T>();
  const ParamInfo* row = findParam(T::kParams, lengthRow);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(length(*made), row->defaultValue) << row->name;
  made->setParameter(lengthRow, row->defaultValue + 2);
  EXPECT_EQ(length(*made), row->defaultValue + 2) << row->name;
}

TEST(ParameterBinding, DetectorsStartAtTheirRowsDefaultLength) {
  expectDetectorAtItsDefault<FloatPCL>(0, [](const FloatPCL& x) { return x.range.detector.length(); });
  expectDetectorAtItsDefault<SwingPCL>(0, [](const SwingPCL& x) { return x.range.detector.length(); });
  expectDetectorAtItsDefault<WallInd>(1, [](const WallInd& x) { return x.range.detector.length(); });
  expectDetectorAtItsDefault<SwingMap>(3, [](const SwingMap& x) { return x.detector.length(); });
  expectDetectorAtItsDefault<SwingRSI>(0, [](const SwingRSI& x) { return x.detector.length(); });
}

// A default outside its clamp is stored as the row gives it; setting the same
// value brings it into range.
TEST(ParameterBinding, SwingMapKeepsItsSignalLevelDefaultOutsideTheClamp) {
  const auto map = testing::created<SwingMap>();
  EXPECT_EQ(map->signalLevel, 0);
  map->setParameter(4, 0);
  EXPECT_EQ(map->signalLevel, 1);
}

}  // namespace
}  // namespace qvr
