#include "components/vega_position_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/build.h"
#include "support/vega_tracker_steps.h"

// The early build's position tracker: entries wait for arming, and its own
// exits and stops.
namespace qvr {
namespace {

static_assert(kBuild == Build::Early, "the early build's tests link only the early build");

using namespace vega_steps;

// The early build: entries need the tracker armed, the level steps disarm it,
// exits re-arm it, and the hold code and managed flag differ in the entry calculation.
const TrackerCase kEarlyCases[] = {
    {"EntriesWaitForArmingAndExitsRearm",
     kLongOnly,
     kLevels,
     {
         //  open  high   low  close  new     code ev in mg pos target count armed
         {{108, 111, 107, 111}, kNew, {2, 0, 0, 0, 'F', false, 0, 0}},
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 2, 0}, kArm},
         {{111, 111.5, 110.5, 111}, kNew, {4, 0, 0, 1, 'L', false, 2, 0}, kArm},  // in position: no arming
         {{111, 112, 110.5, 111.5}, kNew, {4, 0, 0, 1, 'L', true, 2, 0}},
         // Disarmed, so a close inside the value area leaves the entry count.
         {{111, 111, 109, 110}, kNew, {4, 0, 0, 1, 'L', true, 2, 0}},
         {{111, 111, 92, 93}, kNew, {1, 2, 0, 1, 'F', false, 0, 1}},
         {{95, 100, 94, 96}, kNew, {2, 0, 0, 0, 'F', false, 0, 1}},
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 8, 0}},
     }},
    {"UndoOfAStopOnlyReopensTheSide",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 1, 0}, kArm},
         {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0, 0}},
         {{100, 101, 94, 96}, kUpdate, {4, 0, 0, 1, 'l', false, 0, 0}},
         // inPosition stayed 0, so an armed tracker enters again.
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 4, 0}, kArm},
     }},
    // An undone stop leaves inPosition 0, so the tracker can arm with a side
    // open; the stop and the target step then disarm it.
    {"LongStopAndTargetDisarm",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 1, 0}, kArm},
         {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0, 0}},
         {{100, 101, 94, 96}, kUpdate, {4, 0, 0, 1, 'l', false, 0, 1}, kArm},
         {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0, 0}},
         {{100, 101, 94, 96}, kUpdate, {4, 0, 0, 1, 'l', false, 0, 1}, kArm},
         {{100, 112, 96, 110}, kNew, {4, 0, 0, 1, 'l', true, 0, 0}},
     }},
    {"ShortStopAndTargetDisarm",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 0, 'S', false, 1, 0}, kArm},
         {{95, 106, 94, 105.5}, kNew, {6, 7, 0, 1, 'F', false, 0, 0}},
         {{95, 106, 94, 100}, kUpdate, {5, 0, 0, 1, 's', false, 0, 1}, kArm},
         {{95, 106, 94, 105.5}, kNew, {6, 7, 0, 1, 'F', false, 0, 0}},
         {{95, 106, 94, 100}, kUpdate, {5, 0, 0, 1, 's', false, 0, 1}, kArm},
         {{91, 92, 87.5, 90}, kNew, {5, 0, 0, 1, 's', true, 0, 0}},
     }},
    {"UndoOfAnEntryRearms",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 1, 0}, kArm},
         {{108, 109, 107, 108}, kUpdate, {2, 0, 0, 0, 'F', false, 0, 1}},
         {{108, 111, 107, 111}, kUpdate, {3, 1, 1, 0, 'L', false, 3, 0}},
     }},
    {"UndoOfAnExitDisarms",
     kLongOnly,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 0, 'L', true, 1, 0}, kArm},
         {{111, 111, 100, 105}, kNew, {1, 2, 0, 1, 'F', false, 0, 1}},
         {{111, 111.5, 100, 111}, kUpdate, {4, 0, 0, 1, 'L', true, 1, 0}},
     }},
    {"ShortExitAboveUpperDoesNotReverse",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 87, 89}, kNew, {3, 4, 2, 0, 'S', true, 1, 0}, kArm},
         {{100, 115, 99, 112}, kNew, {1, 5, 0, 1, 'F', false, 0, 1}},
         {{100, 101, 88.5, 89.5}, kUpdate, {5, 0, 0, 1, 'S', true, 1, 0}},
     }},
    {"UndoOfAShortStopOnlyReopensTheSide",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 0, 'S', false, 1, 0}, kArm},
         {{95, 106, 94, 105.5}, kNew, {6, 7, 0, 1, 'F', false, 0, 0}},
         {{95, 106, 89, 89.5}, kUpdate, {5, 0, 0, 1, 's', false, 0, 0}},
     }},
    // The long exit re-arms the tracker, so the short side enters in the same
    // calculation; undoing that entry re-arms it again and keeps targetReached.
    {"ShortEntryTestsArmedAsTheLongSideLeftIt",
     kBothSides,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 0, 'L', true, 1, 0}, kArm},
         {{95, 96, 85, 86}, kNew, {3, 4, 2, 1, 'S', true, 2, 0}},
         {{95, 96, 91, 95}, kUpdate, {2, 0, 0, 0, 'F', true, 0, 1}},
     }},
    // After an undone long stop both sides can be open. They share one stop and
    // target, and a long stop suppresses the short's hold code.
    {"BothSidesOpenShareOneStop",
     kBothSides,
     {110, 90, 112, 85, 88, 105},
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 0, 'L', false, 1, 0}, kArm},
         {{90, 91, 84, 84.5}, kNew, {6, 6, 0, 1, 'F', false, 0, 0}},
         {{92, 93, 88.5, 89}, kUpdate, {3, 4, 2, 1, 'B', false, 3, 0}, kArm},
         {{89, 89.5, 88.6, 89}, kNew, {6, 6, 0, 1, 's', false, 0, 0}},
     }},
};

class VegaTrackerEarly : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(VegaTrackerEarly, FollowsTheStateTable) { runTrackerCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Early, VegaTrackerEarly, ::testing::ValuesIn(kEarlyCases),
                         [](const auto& info) { return std::string(info.param.name); });

VegaTrackerInput withLevels(double longStop, double longTarget, double shortStop, double shortTarget, Bar b,
                            bool newBar, int32_t barCount, bool arm = false) {
  return input({110, 90, longTarget, longStop, shortTarget, shortStop}, b, newBar, barCount, arm);
}

TEST(VegaTrackerEarly, LongStopAndTargetTrailUpAlsoWithinABar) {
  VegaPositionTracker t;
  t.reset();
  t.longEnabled = 1;
  t.update(withLevels(96, 115, 0, 0, {108, 111, 107, 111}, kNew, 1, kArm));
  EXPECT_EQ(t.stopOutput, 96.0);
  EXPECT_EQ(t.targetOutput, 115.0);
  t.update(withLevels(94, 116, 0, 0, {111, 111.5, 110.5, 111}, kNew, 2));
  EXPECT_EQ(t.stopOutput, 96.0);
  EXPECT_EQ(t.targetOutput, 116.0);
  t.update(withLevels(97, 113, 0, 0, {111, 111.5, 110.5, 111}, kUpdate, 3));
  EXPECT_EQ(t.stopOutput, 97.0);
  EXPECT_EQ(t.targetOutput, 116.0);
  // Within the bar the level falls back, the stop does not.
  t.update(withLevels(93, 113, 0, 0, {111, 111.5, 110.5, 111}, kUpdate, 4));
  EXPECT_EQ(t.stopOutput, 97.0);
  // A NaN level leaves the stored value.
  t.update(withLevels(NAN, NAN, 0, 0, {111, 111.5, 110.5, 111}, kNew, 5));
  EXPECT_EQ(t.stopOutput, 97.0);
  EXPECT_EQ(t.targetOutput, 116.0);
  // The trailed stop is the one tested.
  t.update(withLevels(90, 116, 0, 0, {100, 101, 96, 96.5}, kNew, 6));
  EXPECT_EQ(t.stateCode, 6);
}

TEST(VegaTrackerEarly, ShortStopAndTargetTrailDown) {
  VegaPositionTracker t;
  t.reset();
  t.shortEnabled = 1;
  t.update(withLevels(0, 0, 104, 85, {92, 93, 88.5, 89}, kNew, 1, kArm));
  EXPECT_EQ(t.stopOutput, 104.0);
  EXPECT_EQ(t.targetOutput, 85.0);
  EXPECT_EQ(t.managed, 0);
  t.update(withLevels(0, 0, 106, 84, {89, 89.5, 88.5, 89}, kNew, 2));
  EXPECT_EQ(t.stopOutput, 104.0);
  EXPECT_EQ(t.targetOutput, 84.0);
  EXPECT_EQ(t.managed, 1);
  t.update(withLevels(0, 0, 103, 86, {89, 89.5, 88.5, 89}, kUpdate, 3));
  EXPECT_EQ(t.stopOutput, 103.0);
  EXPECT_EQ(t.targetOutput, 84.0);
  t.update(withLevels(0, 0, 103, 86, {89, 89.5, 88.5, 103.5}, kNew, 4));
  EXPECT_EQ(t.stateCode, 6);
}

TEST(VegaTrackerEarly, ArmsOnlyWhileFlatAndOnAWidthStrictlyBelowTheThreshold) {
  struct Case {
    double priorWidth;
    double threshold;
    int32_t armed;
  };
  for (const Case& c : {Case{2.0, 2.5, 1}, Case{2.5, 2.5, 0}, Case{3.0, 2.5, 0}, Case{NAN, 2.5, 0}}) {
    VegaPositionTracker t;
    t.reset();
    t.longEnabled = 1;
    VegaTrackerInput in = input(kLevels, {100, 105, 95, 100}, kNew, 1);
    in.priorWidth = c.priorWidth;
    in.armThreshold = c.threshold;
    t.update(in);
    EXPECT_EQ(t.armed, c.armed) << c.priorWidth;
  }
}

}  // namespace
}  // namespace qvr
