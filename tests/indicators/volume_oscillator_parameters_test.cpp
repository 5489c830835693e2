// The integer parameters of VOLDELTA, VDVRS and VIXDIFF: what a host value is
// stored as, and which member each index sets.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "indicators/vdvr_sum.h"
#include "indicators/vix_diff.h"
#include "indicators/vol_delta.h"
#include "support/bars.h"

namespace qvr {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One host value with the integer expected after the fraction is dropped and the result limited to
// the range of the parameter.
struct HostValue {
  double value;
  int32_t upTo299;  // stored value for a range 1..299
  int32_t upTo19;   // stored value for a range 1..19
};

// Fractions are cut toward zero before the limits apply, so 299.99 gives 299 and -0.9 gives 1. A
// value that does not fit int32_t, NaN and the infinities included, gives the lower limit even
// when it is huge: 2147483647 becomes 299 but 2147483648 becomes 1.
const HostValue kHostValues[] = {
    {0, 1, 1},        {-3, 1, 1},      {1000, 299, 19},  {7.9, 7, 7},        {-0.9, 1, 1},
    {25, 25, 19},     {50, 50, 19},    {500, 299, 19},   {299.99, 299, 19},  {19.5, 19, 19},
    {1, 1, 1},        {kNaN, 1, 1},    {kInf, 1, 1},     {-kInf, 1, 1},      {1e308, 1, 1},
    {-1e308, 1, 1},   {2147483647.0, 299, 19},           {2147483648.0, 1, 1}, {-2147483649.0, 1, 1}};

// Ties a parameter index to the member it sets; the member pointer lets one check serve all three
// indicators.
template <typename T>
struct Slot {
  int index;
  int32_t T::*member;
  bool upTo19;
};

template <typename T>
void checkParameters(const std::vector<Slot<T>>& slots) {
  // Stays untouched as the reference for members that a call must leave alone, whether they start
  // at a default or at 0.
  const auto start = testing::created<T>();
  for (const Slot<T>& slot : slots) {
    for (const HostValue& v : kHostValues) {
      // A new object for each value, so that a call which stores nothing cannot pass on the result
      // of the one before.
      const auto ind = testing::created<T>();
      ind->setParameter(slot.index, v.value);
      EXPECT_EQ((*ind).*slot.member, slot.upTo19 ? v.upTo19 : v.upTo299) << "index " << slot.index << " value " << v.value;
      // No other member moved.
      for (const Slot<T>& other : slots) {
        if (other.index == slot.index) continue;
        EXPECT_EQ((*ind).*other.member, (*start).*other.member) << "index " << slot.index;
      }
    }
  }
  // Indexes without a row are ignored.
  const auto ind = testing::created<T>();
  // Index 5 is the first one past the five rows of VDVRS and VIXDIFF; the extreme values would
  // expose a lookup that computes with the index before checking it.
  for (int index : {-1, 5, 17, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    ind->setParameter(index, 9);
  for (const Slot<T>& slot : slots) EXPECT_EQ((*ind).*slot.member, (*start).*slot.member);
}

TEST(VolumeOscillatorParameters, VolDelta) {
  checkParameters<VolDelta>({{0, &VolDelta::sumLength, false}, {1, &VolDelta::emaLength, false}});
}

TEST(VolumeOscillatorParameters, VDVRSum) {
  checkParameters<VDVRSum>({{0, &VDVRSum::volumeSumLength, false},
                            {1, &VDVRSum::averageLength, false},
                            {2, &VDVRSum::stochasticPeriods, false},
                            {3, &VDVRSum::lookbackLength, false},
                            {4, &VDVRSum::ratioSumLength, false}});
}

TEST(VolumeOscillatorParameters, VixDiff) {
  // Only index 3 has the narrower range: a host value of 25 is stored as 19 there and as 25 in the
  // other four.
  checkParameters<VixDiff>({{0, &VixDiff::momentumLength, false},
                            {1, &VixDiff::smoothingLength, false},
                            {2, &VixDiff::differenceLength, false},
                            {3, &VixDiff::stochasticPeriods, true},
                            {4, &VixDiff::signalLength, false}});
}

// VDVRS and VIXDIFF have no defaults: their parameters stay 0 through reset.
TEST(VolumeOscillatorParameters, NoDefaultsForVdvrsAndVixDiff) {
  // A host value of 0 is stored as 1, so a member that reads 0 has not been set.
  const auto vdvrs = testing::created<VDVRSum>();
  for (int32_t p : {vdvrs->volumeSumLength, vdvrs->averageLength, vdvrs->stochasticPeriods, vdvrs->lookbackLength,
                    vdvrs->ratioSumLength})
    EXPECT_EQ(p, 0);
  const auto vix = testing::created<VixDiff>();
  for (int32_t p : {vix->momentumLength, vix->smoothingLength, vix->differenceLength, vix->stochasticPeriods,
                    vix->signalLength})
    EXPECT_EQ(p, 0);
}

}  // namespace
}  // namespace qvr
