#include "components/vega_position_tracker.h"

#include <cmath>

#include "core/build.h"

namespace qvr {
namespace {

constexpr bool kEarly = kBuild == Build::Early;

}  // namespace

void VegaPositionTracker::reset() {
  longExitPrice = 0.0;
  shortExitPrice = 0.0;
  longEntryPrice = 0.0;
  stopOutput = 0.0;
  shortEntryPrice = 0.0;
  barHigh = 0.0;
  barLow = 0.0;
  targetOutput = 0.0;
  stateCode = 0;
  stateCodeCopy = 0;
  entryCount = 0;
  inPosition = 0;
  longOpen = 0;
  shortOpen = 0;
  targetReached = false;
}

void VegaPositionTracker::setCode(int32_t code) {
  stateCode = code;
  stateCodeCopy = code;
}

// Reverses the event of the previous calculation of the same bar. Only the
// members listed are restored: prices, levels and the entry count at entry are not.
void VegaPositionTracker::undo(int32_t event) {
  switch (event) {
    case kLongOpened:
    case kShortOpened:
      entryCount = 0;
      (event == kLongOpened ? longOpen : shortOpen) = 0;
      inPosition = 0;
      if constexpr (kEarly) armed = 1;
      break;
    case kLongClosed:
    case kShortClosed:
      (event == kLongClosed ? longOpen : shortOpen) = 1;
      targetReached = true;
      entryCount = 1;
      inPosition = 1;
      if constexpr (kEarly) armed = 0;
      break;
    case kLongStopped:
    case kShortStopped:
      (event == kLongStopped ? longOpen : shortOpen) = 1;
      if constexpr (!kEarly) {
        entryCount = 1;
        inPosition = 1;
      }
      break;
    default: break;
  }
}

void VegaPositionTracker::update(const VegaTrackerInput& in) {
  entrySignal = 0;
  managed = 0;
  managedCopy = 0;
  barHigh = in.high;
  barLow = in.low;
  setCode(kNothing);
  if (!in.newBar) undo(lastEvent);
  lastEvent = kNoEvent;
  if constexpr (kEarly) {
    if (in.priorWidth < in.armThreshold && inPosition == 0) armed = 1;
  }

  if ((!kEarly || armed == 1) && in.upper >= in.close && in.close >= in.lower) {
    entryCount = 0;
    setCode(kNothing);
  }
  if (longEnabled == 1) {
    openAndManageLong(in);
    if (longOpen == 1 && in.upper > in.close && targetReached)
      exitAfterTarget(longOpen, kLongClosed, longExitPrice, in.close);
  }
  if (shortEnabled == 1) shortSide(in);
}

// Entry, manage, stop and target of the long side.
void VegaPositionTracker::openAndManageLong(const VegaTrackerInput& in) {
  if (in.close > in.upper && inPosition == 0 && (!kEarly || armed == 1)) {
    open(longOpen, kLongOpened, 1, in.barCount);
    longEntryPrice = in.open > in.upper ? in.open : in.upper;
  }
  if (longOpen == 1) {
    if (in.barCount > entryCount) setCode(kLongHeld);
    manage(in, in.longStop, in.longTarget, true);
  }
  const bool stopHit = (stopOnExtreme == 0 && stop > in.close) || (stopOnExtreme == 1 && stop > in.low);
  if (longOpen == 1 && !targetReached && stopHit) stopOut(longOpen, kLongStopped);
  if (longOpen == 1 && in.high >= target) reachTarget();
}

// The short side: its hold code and stops give way to an earlier event of the
// same calculation, and its target needs a low strictly below it.
void VegaPositionTracker::shortSide(const VegaTrackerInput& in) {
  if (in.lower > in.close && inPosition == 0 && (!kEarly || armed == 1)) {
    open(shortOpen, kShortOpened, 2, in.barCount);
    shortEntryPrice = in.lower > in.open ? in.open : in.lower;
  }
  if (shortOpen == 1) {
    if (in.barCount > entryCount && lastEvent == kNoEvent) setCode(kShortHeld);
    manage(in, in.shortStop, in.shortTarget, false);
  }
  const bool stopHit = (stopOnExtreme == 0 && in.close > stop) || (stopOnExtreme == 1 && in.high > stop);
  if (shortOpen == 1 && !targetReached && stopHit && lastEvent == kNoEvent) stopOut(shortOpen, kShortStopped);
  if (shortOpen == 1 && target > in.low) reachTarget();
  if (shortOpen == 1 && in.close > in.lower && targetReached) {
    exitAfterTarget(shortOpen, kShortClosed, shortExitPrice, in.close);
    // A close above the upper boundary turns the short into a long at once,
    // whether or not the long side is enabled.
    if constexpr (!kEarly) {
      if (in.close > in.upper) openAndManageLong(in);
    }
  }
}

void VegaPositionTracker::open(int32_t& side, int32_t event, int32_t signal, int32_t barCount) {
  setCode(kOpened);
  lastEvent = event;
  entryCount = barCount;
  entrySignal = signal;
  side = 1;
  inPosition = 1;
  if constexpr (kEarly) armed = 0;
}

// Stores the levels of the open position. The early build stores them as they
// are only in the entry calculation and afterwards lets them trail: up for a
// long, down for a short (a NaN on one side yields the other).
void VegaPositionTracker::manage(const VegaTrackerInput& in, double newStop, double newTarget, bool trailUp) {
  if (!kEarly || in.barCount == entryCount) {
    stop = newStop;
    target = newTarget;
  } else {
    stop = trailUp ? std::fmax(stop, newStop) : std::fmin(stop, newStop);
    target = trailUp ? std::fmax(target, newTarget) : std::fmin(target, newTarget);
  }
  if (!kEarly || in.barCount != entryCount) {
    managed = 1;
    managedCopy = 1;
  }
  stopOutput = stop;
  targetOutput = target;
}

void VegaPositionTracker::stopOut(int32_t& side, int32_t event) {
  setCode(kStopped);
  entryCount = 0;
  side = 0;
  inPosition = 0;
  lastEvent = event;
  if constexpr (kEarly) armed = 0;
}

void VegaPositionTracker::reachTarget() {
  targetReached = true;
  if constexpr (kEarly) armed = 0;
}

void VegaPositionTracker::exitAfterTarget(int32_t& side, int32_t event, double& exitPrice, double close) {
  setCode(kClosed);
  entryCount = 0;
  side = 0;
  inPosition = 0;
  targetReached = false;
  exitPrice = close;
  lastEvent = event;
  if constexpr (kEarly) armed = 1;
}

}  // namespace qvr
