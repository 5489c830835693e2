#include "components/vega_position_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include <string>
#include <vector>

#include "support/vega_tracker_steps.h"

// Rules of the standard build (this program links it); the early build's rules
// are tested in per_build/.
namespace qvr {
namespace {

using namespace vega_steps;

// Output i (4..16) as the tracker publishes it.
double output(const VegaPositionTracker& t, int i) {
  double out[17] = {};
  t.publish(out);
  return out[i];
}

const TrackerCase kCases[] = {
    {"LongEntryHoldTargetAtEqualHighExit",
     kLongOnly,
     kLevels,
     {
         //  open  high   low  close  new     code ev in mg pos target count
         {{100, 105, 95, 100}, kNew, {2, 0, 0, 0, 'F', false, 0}},
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 2}},
         {{111, 112, 110.5, 111.5}, kNew, {4, 0, 0, 1, 'L', true, 2}},
         // Below the stop, but the stop is no longer tested: the exit takes it.
         {{111, 111, 92, 93}, kNew, {1, 2, 0, 1, 'F', false, 0}},
         {{95, 100, 94, 96}, kNew, {2, 0, 0, 0, 'F', false, 0}},
     }},
    {"LongHeldOutsideAndInsideTheValueArea",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{111, 111.5, 110.5, 111}, kNew, {4, 0, 0, 1, 'L', false, 1}},
         // A close inside the value area clears the entry count; the hold code stays.
         {{105, 106, 100, 101}, kNew, {4, 0, 0, 1, 'L', false, 0}},
     }},
    {"LongStopOnClose",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{100, 101, 90, 96}, kNew, {4, 0, 0, 1, 'L', false, 0}},  // low below the stop is not tested
         {{100, 101, 94, 95}, kNew, {4, 0, 0, 1, 'L', false, 0}},  // close at the stop
         {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0}},
         {{100, 101, 94, 94.5}, kNew, {2, 0, 0, 0, 'F', false, 0}},
     }},
    {"LongStopOnLow",
     {1, 0, 1},
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{96, 97, 95, 94.5}, kNew, {4, 0, 0, 1, 'L', false, 0}},  // close below the stop, low at it
         {{100, 101, 94.9, 96}, kNew, {6, 6, 0, 1, 'F', false, 0}},
     }},
    {"EntryBarReachesTheTargetSoTheStopIsNeverTested",
     kLongOnly,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 1}},
         {{100, 101, 93, 94}, kNew, {1, 2, 0, 1, 'F', false, 0}},
     }},
    {"CloseAtUpperKeepsALongAfterItsTarget",
     kLongOnly,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 1}},
         {{111, 111, 109, 110}, kNew, {4, 0, 0, 1, 'L', true, 0}},
         {{111, 111, 109, 109.99}, kNew, {1, 2, 0, 1, 'F', false, 0}},
     }},
    {"ShortEntryHoldTargetStrictlyBelowExit",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{89, 89.5, 88, 88.5}, kNew, {5, 0, 0, 1, 'S', false, 1}},  // low at the target: not reached
         {{88.5, 89, 87.9, 88.2}, kNew, {5, 0, 0, 1, 'S', true, 1}},
         {{89, 90, 88, 90}, kNew, {5, 0, 0, 1, 'S', true, 0}},  // close at Lo: no exit
         {{89, 96, 89, 95}, kNew, {1, 5, 0, 1, 'F', false, 0}},
     }},
    {"ShortStopOnClose",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{95, 106, 94, 100}, kNew, {5, 0, 0, 1, 'S', false, 0}},  // high above the stop is not tested
         {{95, 106, 94, 105}, kNew, {5, 0, 0, 1, 'S', false, 0}},  // close at the stop
         {{95, 106, 94, 105.5}, kNew, {6, 7, 0, 1, 'F', false, 0}},
     }},
    {"ShortStopOnHigh",
     {0, 1, 1},
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{95, 105, 94, 106}, kNew, {5, 0, 0, 1, 'S', false, 0}},  // close above the stop, high at it
         {{95, 105.5, 94, 100}, kNew, {6, 7, 0, 1, 'F', false, 0}},
     }},
    // A long stop above the close stops the position in its entry calculation.
    {"LongStopIsTestedInTheEntryCalculation",
     kLongOnly,
     {110, 90, 112, 115, 88, 105},
     {
         {{108, 111, 107, 111}, kNew, {6, 6, 1, 1, 'F', false, 0}},
     }},
    // A short stop below the close waits for a calculation without an earlier event.
    {"ShortStopWaitsForACalculationWithoutEvent",
     kShortOnly,
     {110, 90, 112, 95, 88, 85},
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{89, 89.5, 88.5, 89}, kNew, {6, 7, 0, 1, 'F', false, 0}},
     }},
    {"CloseExactlyAtEitherBoundaryOpensNothing",
     kBothSides,
     kLevels,
     {
         {{108, 111, 105, 110}, kNew, {2, 0, 0, 0, 'F', false, 0}},
         {{92, 95, 89, 90}, kNew, {2, 0, 0, 0, 'F', false, 0}},
     }},
    // The long exits, the short opens in the same calculation; the short target
    // is reached at once. Undoing event 4 cannot restore the long, and the
    // undone entry leaves targetReached set, so the next position has no stop.
    {"ExitThenShortThenUndoKeepsTargetReached",
     kBothSides,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 1}},
         {{95, 96, 85, 86}, kNew, {3, 4, 2, 1, 'S', true, 2}},
         {{95, 96, 91, 95}, kUpdate, {2, 0, 0, 0, 'F', true, 0}},
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 4}},
         {{100, 101, 93, 94}, kNew, {1, 2, 0, 1, 'F', false, 0}},
     }},
    {"ExitThenShortUpdatedWithTheSameValuesOpensTheShortAgain",
     kBothSides,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 1}},
         {{95, 96, 85, 86}, kNew, {3, 4, 2, 1, 'S', true, 2}},
         {{95, 96, 85, 86}, kUpdate, {3, 4, 2, 1, 'S', true, 3}},
     }},
    // The short exit above U opens a long although the long side is disabled;
    // nothing closes it and no short can open any more.
    {"ReversalIntoALongThatLocksTheShortSide",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 87, 89}, kNew, {3, 4, 2, 1, 'S', true, 1}},
         {{100, 115, 99, 112}, kNew, {3, 1, 1, 1, 'L', true, 2}},
         {{100, 101, 80, 85}, kNew, {2, 0, 0, 0, 'L', true, 2}},
         {{100, 101, 99, 100}, kNew, {2, 0, 0, 0, 'L', true, 0}},
         {{100, 101, 80, 85}, kNew, {2, 0, 0, 0, 'L', true, 0}},
     }},
    {"AnUpdateUndoingTheReversalFreesTheShortSide",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 87, 89}, kNew, {3, 4, 2, 1, 'S', true, 1}},
         {{100, 115, 99, 112}, kNew, {3, 1, 1, 1, 'L', true, 2}},
         {{100, 101, 80, 85}, kUpdate, {3, 4, 2, 1, 'S', true, 3}},
     }},
    {"ReversalWithBothSidesEnabled",
     kBothSides,
     kLevels,
     {
         {{92, 93, 87, 89}, kNew, {3, 4, 2, 1, 'S', true, 1}},
         {{100, 111, 99, 112}, kNew, {3, 1, 1, 1, 'L', false, 2}},  // long target 112 not reached
         {{111, 111.5, 110.5, 111}, kNew, {4, 0, 0, 1, 'L', false, 2}},
     }},

    // Undo of every event on an update of the same bar.
    {"UndoLongEntry",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{108, 111, 107, 111}, kUpdate, {3, 1, 1, 1, 'L', false, 2}},
         {{108, 109, 107, 108}, kUpdate, {2, 0, 0, 0, 'F', false, 0}},
         {{108, 109, 107, 108}, kUpdate, {2, 0, 0, 0, 'F', false, 0}},
     }},
    {"UndoLongExit",
     kLongOnly,
     kLevels,
     {
         {{108, 113, 107, 111}, kNew, {3, 1, 1, 1, 'L', true, 1}},
         {{111, 111, 100, 105}, kNew, {1, 2, 0, 1, 'F', false, 0}},
         {{111, 111.5, 100, 111}, kUpdate, {4, 0, 0, 1, 'L', true, 1}},
         {{111, 111.5, 100, 105}, kUpdate, {1, 2, 0, 1, 'F', false, 0}},
     }},
    {"UndoShortEntry",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{92, 93, 88.5, 91}, kUpdate, {2, 0, 0, 0, 'F', false, 0}},
     }},
    {"UndoShortExit",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 87, 89}, kNew, {3, 4, 2, 1, 'S', true, 1}},
         {{89, 96, 89, 95}, kNew, {1, 5, 0, 1, 'F', false, 0}},
         {{89, 96, 88.5, 89.5}, kUpdate, {5, 0, 0, 1, 'S', true, 1}},
     }},
    {"UndoLongStopRetestsTheStop",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{100, 101, 94, 94.5}, kNew, {6, 6, 0, 1, 'F', false, 0}},
         {{100, 101, 94, 94.8}, kUpdate, {6, 6, 0, 1, 'F', false, 0}},
         {{100, 101, 94, 96}, kUpdate, {4, 0, 0, 1, 'L', false, 0}},
         {{111, 112, 110.5, 111}, kNew, {4, 0, 0, 1, 'L', true, 0}},
     }},
    {"UndoShortStopRetestsTheStop",
     kShortOnly,
     kLevels,
     {
         {{92, 93, 88.5, 89}, kNew, {3, 4, 2, 1, 'S', false, 1}},
         {{95, 106, 94, 105.5}, kNew, {6, 7, 0, 1, 'F', false, 0}},
         {{95, 106, 89, 89.5}, kUpdate, {5, 0, 0, 1, 'S', false, 1}},
     }},
    // Entry and stop in one calculation leave event 6; its undo reopens the long
    // as held, whatever the entry count was.
    {"UndoOfAStopInTheEntryCalculationReopensAsHeld",
     kLongOnly,
     {110, 90, 112, 115, 88, 105},
     {
         {{108, 111, 107, 111}, kNew, {6, 6, 1, 1, 'F', false, 0}},
         {{108, 112, 107, 116}, kUpdate, {4, 0, 0, 1, 'L', true, 1}},
     }},
    {"ANewBarMakesTheEventFinal",
     kLongOnly,
     kLevels,
     {
         {{108, 111, 107, 111}, kNew, {3, 1, 1, 1, 'L', false, 1}},
         {{105, 106, 100, 101}, kNew, {4, 0, 0, 1, 'L', false, 0}},
         {{105, 106, 100, 101}, kUpdate, {4, 0, 0, 1, 'L', false, 0}},
     }},
};

class VegaTrackerSequence : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(VegaTrackerSequence, FollowsTheStateTable) { runTrackerCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Standard, VegaTrackerSequence, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EntryPriceCase {
  double open;
  double close;
  bool longSide;
  double price;
};

// Entry at the boundary, or at the open when the bar gapped beyond it.
TEST(VegaTracker, EntryPriceIsTheOpenOnlyForAGapBeyondTheBoundary) {
  const EntryPriceCase cases[] = {
      {112, 113, true, 112}, {110, 113, true, 110}, {109, 113, true, 110},
      {85, 86, false, 85},   {90, 86, false, 90},   {92, 86, false, 90},
  };
  for (const EntryPriceCase& c : cases) {
    VegaPositionTracker t;
    t.reset();
    (c.longSide ? t.longEnabled : t.shortEnabled) = 1;
    t.update(input(kLevels, {c.open, 120, 80, c.close}, kNew, 1));
    EXPECT_EQ(c.longSide ? t.longEntryPrice : t.shortEntryPrice, c.price) << c.open << " " << c.longSide;
    EXPECT_EQ(t.entrySignal, c.longSide ? 1 : 2);
  }
}

TEST(VegaTracker, PricesAndLevelsOfTheManagedPosition) {
  VegaPositionTracker t;
  t.reset();
  t.longEnabled = 1;
  t.update(input(kLevels, {108, 111, 107, 111}, kNew, 1));
  EXPECT_EQ(output(t, 7), 95.0);
  EXPECT_EQ(output(t, 11), 112.0);
  EXPECT_EQ(output(t, 9), 111.0);
  EXPECT_EQ(output(t, 10), 107.0);
  // The levels follow each calculation while the position is open.
  t.update(input({110, 90, 114, 97, 88, 105}, {111, 113, 110.5, 111.5}, kNew, 2));
  EXPECT_EQ(output(t, 7), 97.0);
  EXPECT_EQ(output(t, 11), 114.0);
  t.update(input(kLevels, {111, 111, 100, 105}, kNew, 3));  // no exit: target 112 not reached
  EXPECT_EQ(output(t, 12), 4.0);
  t.update(input(kLevels, {111, 113, 100, 105}, kNew, 4));
  EXPECT_EQ(output(t, 4), 105.0);
  EXPECT_EQ(output(t, 12), 1.0);
  // Flat: prices, stop and target keep their last values.
  t.update(input({120, 100, 130, 90, 80, 125}, {101, 104, 99, 102}, kNew, 5));
  EXPECT_EQ(output(t, 4), 105.0);
  EXPECT_EQ(output(t, 6), 110.0);
  EXPECT_EQ(output(t, 7), 95.0);
  EXPECT_EQ(output(t, 11), 112.0);
  EXPECT_EQ(output(t, 9), 104.0);
  EXPECT_EQ(output(t, 10), 99.0);
  EXPECT_EQ(output(t, 15), 0.0);
}

TEST(VegaTracker, OutputsByIndex) {
  VegaPositionTracker t;
  t.longExitPrice = 4.5;
  t.shortExitPrice = 5.5;
  t.longEntryPrice = 6.5;
  t.stopOutput = 7.5;
  t.shortEntryPrice = 8.5;
  t.barHigh = 9.5;
  t.barLow = 10.5;
  t.targetOutput = 11.5;
  t.stateCode = 12;
  t.stateCodeCopy = 13;
  t.entrySignal = 14;
  t.managed = 15;
  t.managedCopy = 16;
  double out[17];
  std::fill(std::begin(out), std::end(out), -9.0);
  t.publish(out);
  for (int i = 4; i <= 13; ++i) EXPECT_EQ(out[i], i < 12 ? i + 0.5 : i) << i;
  for (int i = 14; i <= 16; ++i) EXPECT_EQ(out[i], i) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], -9.0) << i;  // the indicator's own
}

TEST(VegaTracker, ResetReturnsToFlatAndClearsOutputsFourToThirteen) {
  VegaPositionTracker t;
  t.longEnabled = 1;
  t.update(input(kLevels, {108, 113, 107, 111}, kNew, 1));
  ASSERT_EQ(t.longOpen, 1);
  ASSERT_TRUE(t.targetReached);
  t.reset();
  EXPECT_EQ(t.inPosition, 0);
  EXPECT_EQ(t.longOpen, 0);
  EXPECT_EQ(t.shortOpen, 0);
  EXPECT_FALSE(t.targetReached);
  EXPECT_EQ(t.entryCount, 0);
  for (int i = 4; i <= 13; ++i) EXPECT_EQ(output(t, i), 0.0) << i;
  EXPECT_EQ(t.longEnabled, 1);  // settings are the indicator's parameters
}

}  // namespace
}  // namespace qvr
