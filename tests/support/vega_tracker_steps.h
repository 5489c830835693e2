#pragma once

// Bar sequences for VegaPositionTracker: each step feeds one calculation and
// checks the state it leaves.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "components/vega_position_tracker.h"
#include "support/bars.h"

namespace qvr::vega_steps {

inline constexpr bool kNew = true;
inline constexpr bool kUpdate = false;
inline constexpr bool kArm = true;  // a step's armSignal

struct Settings {
  int32_t longEnabled;
  int32_t shortEnabled;
  int32_t stopOnExtreme;
};
inline constexpr Settings kLongOnly = {1, 0, 0};
inline constexpr Settings kShortOnly = {0, 1, 0};
inline constexpr Settings kBothSides = {1, 1, 0};

struct Levels {
  double upper;
  double lower;
  double longTarget;
  double longStop;
  double shortTarget;
  double shortStop;
};

// U 110, Lo 90; long target 112 and stop 95; short target 88 and stop 105.
inline constexpr Levels kLevels = {110, 90, 112, 95, 88, 105};

using testing::Bar;

// Position: 'F' flat, 'L' long, 'S' short, 'B' both sides open; 'l' and 's'
// for a side open while inPosition is 0 (the early build's undo of a stop).
struct Expect {
  int32_t code;
  int32_t event;
  int32_t entry;
  int32_t managed;
  char position;
  bool targetReached;
  int32_t entryCount;
  int32_t armed = -1;  // -1: not checked
};

struct Step {
  Bar bar;
  bool newBar;
  Expect expect;
  // Early build: the prior width lies below the arm threshold in this calculation.
  bool armSignal = false;
};

struct TrackerCase {
  const char* name;
  Settings settings;
  Levels levels;
  std::vector<Step> steps;
};

inline void PrintTo(const TrackerCase& c, std::ostream* os) { *os << c.name; }

inline VegaTrackerInput input(const Levels& lv, const Bar& b, bool newBar, int32_t barCount, bool armSignal = false) {
  VegaTrackerInput in;
  in.open = b.open;
  in.high = b.high;
  in.low = b.low;
  in.close = b.close;
  in.newBar = newBar;
  in.upper = lv.upper;
  in.lower = lv.lower;
  in.longTarget = lv.longTarget;
  in.longStop = lv.longStop;
  in.shortTarget = lv.shortTarget;
  in.shortStop = lv.shortStop;
  in.barCount = barCount;
  in.priorWidth = 0.0;
  in.armThreshold = armSignal ? 1.0 : 0.0;
  return in;
}

inline void expectState(const VegaPositionTracker& t, const Expect& e) {
  EXPECT_EQ(t.stateCode, e.code);
  EXPECT_EQ(t.stateCodeCopy, e.code);
  EXPECT_EQ(t.lastEvent, e.event);
  EXPECT_EQ(t.entrySignal, e.entry);
  EXPECT_EQ(t.managed, e.managed);
  EXPECT_EQ(t.managedCopy, e.managed);
  const auto oneOf = [&](std::string_view set) { return set.find(e.position) != set.npos ? 1 : 0; };
  EXPECT_EQ(t.longOpen, oneOf("LlB"));
  EXPECT_EQ(t.shortOpen, oneOf("SsB"));
  EXPECT_EQ(t.inPosition, oneOf("LSB"));
  EXPECT_EQ(t.targetReached, e.targetReached);
  EXPECT_EQ(t.entryCount, e.entryCount);
  if (e.armed >= 0) {
    EXPECT_EQ(t.armed, e.armed);
  }
}

// Feeds the steps to a reset tracker, counting calculations from 1.
inline void runTrackerCase(const TrackerCase& c) {
  VegaPositionTracker t;
  t.reset();
  t.longEnabled = c.settings.longEnabled;
  t.shortEnabled = c.settings.shortEnabled;
  t.stopOnExtreme = c.settings.stopOnExtreme;
  int32_t barCount = 0;
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step& s = c.steps[i];
    t.update(input(c.levels, s.bar, s.newBar, ++barCount, s.armSignal));
    SCOPED_TRACE("step " + std::to_string(i + 1));
    expectState(t, s.expect);
  }
}

}  // namespace qvr::vega_steps
