/*
 * Plays short bar sequences through the position tracker and checks its state after each step,
 * with kEarly choosing the expectation wherever the early build differs. Each case lists bars with
 * their step kind and expected state, and runTrackerCase carries them out in order, so a later
 * step depends on the state left by the earlier ones.
 */
#include "components/vega_position_tracker.h"

#include <gtest/gtest.h>

#include "core/build.h"
#include "support/vega_tracker_steps.h"

namespace qvr {
namespace {

using namespace vega_steps;

constexpr bool kEarly = kBuild == Build::Early;

// The three builds other than the early one follow the standard rules.
TEST(VegaTrackerBuilds, ShortExitAboveUpperReversesOutsideTheEarlyBuild) {
  TrackerCase c{"Reversal",
                kShortOnly,
                kLevels,
                {
                    {{92, 93, 87, 89}, kNew, {3, 4, 2, kEarly ? 0 : 1, 'S', true, 1}, kArm},
                    {{100, 115, 99, 112},
                     kNew,
                     kEarly ? Expect{1, 5, 0, 1, 'F', false, 0} : Expect{3, 1, 1, 1, 'L', true, 2},
                     kArm},
                }};
  runTrackerCase(c);
}

// The third step updates the bar that hit the stop, moving its close from 94.5 to 111. The
// standard builds then expect 'L' again, the early one 'l'.
TEST(VegaTrackerBuilds, UndoOfAStopRestoresThePositionOutsideTheEarlyBuild) {
  TrackerCase c{"UndoStop",
                kLongOnly,
                kLevels,
                {
                    {{108, 111, 107, 111}, kNew, {3, 1, 1, kEarly ? 0 : 1, 'L', false, 1}, kArm},
                    {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0}},
                    {{101, 111, 100, 111},
                     kUpdate,
                     kEarly ? Expect{4, 0, 0, 1, 'l', false, 0} : Expect{4, 0, 0, 1, 'L', false, 1}},
                }};
  runTrackerCase(c);
}

}  // namespace
}  // namespace qvr
