#pragma once

#include <cstdint>

namespace qvr {

// Position of a value inside the range that the same kind of value covered over
// the last 1 to 20 completed periods: 0 at the low, 1 at the high, outside 0..1
// beyond them. The caller says when a period starts; the range is rebuilt only
// then, so the running period's own values never enter the range they are
// measured against.
struct RangeStochastic {
  static constexpr int kPeriodSlots = 20;

  // Slot 0 is the running period, slot 19 the oldest kept.
  double periodLow[kPeriodSlots] = {};
  double periodHigh[kPeriodSlots] = {};
  double rangeLow = 0;
  double rangeHigh = 0;

  // Constructed in the reset state.
  RangeStochastic() { reset(); }

  // Empty periods and the range 0 to 1, so that until the first new period
  // every update returns its value unchanged.
  void reset();

  // Widens the running period with x, or (newPeriod) fixes the range over the
  // period just ended and the periodCount - 1 before it (1..20) and opens a new
  // period with x. Returns (x - rangeLow) / (rangeHigh - rangeLow), not clamped;
  // 0 for a range of zero width.
  double update(double x, int32_t periodCount, bool newPeriod);
};

}  // namespace qvr
