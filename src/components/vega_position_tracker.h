#pragma once

#include <cstdint>

namespace qvr {

// What one calculation hands the tracker: the newest bar, the value-area
// boundaries, the four levels and the calculation count.
struct VegaTrackerInput {
  double open = 0;
  double high = 0;
  double low = 0;
  double close = 0;
  bool newBar = true;
  double upper = 0;  // U, upper value-area boundary
  double lower = 0;  // Lo, lower value-area boundary
  double longTarget = 0;
  double longStop = 0;
  double shortTarget = 0;
  double shortStop = 0;
  int32_t barCount = 0;
  // Early build only: the second newest value-area width and the width below
  // which a flat tracker arms.
  double priorWidth = 0;
  double armThreshold = 0;
};

// One simulated position (flat, long or short): opened on a close beyond a
// value-area boundary, closed on its stop or, once its target was reached, on a
// close back across the boundary. Every calculation records its event; the next
// calculation of the same bar undoes it, so that the bar is judged afresh.
struct VegaPositionTracker {
  // Events recorded in lastEvent.
  enum Event : int32_t {
    kNoEvent = 0,
    kLongOpened = 1,
    kLongClosed = 2,
    kShortOpened = 4,
    kShortClosed = 5,
    kLongStopped = 6,
    kShortStopped = 7,
  };
  // State codes of outputs 12 and 13.
  enum Code : int32_t {
    kClosed = 1,
    kNothing = 2,
    kOpened = 3,
    kLongHeld = 4,
    kShortHeld = 5,
    kStopped = 6,
  };

  // Settings (parameters 6, 7 and 11 of VEGA).
  int32_t longEnabled = 0;
  int32_t shortEnabled = 0;
  int32_t stopOnExtreme = 0;  // 0: stops test the close, 1: the low or high

  int32_t inPosition = 0;
  int32_t armed = 0;  // early build: entries are allowed
  int32_t longOpen = 0;
  int32_t shortOpen = 0;
  bool targetReached = false;
  int32_t entryCount = 0;
  int32_t lastEvent = kNoEvent;

  // Stop and target of the open position. Only the newest stored value is ever
  // read, so the newest value is all that is kept.
  double stop = 0;
  double target = 0;

  // Outputs 4 to 16.
  double longExitPrice = 0;
  double shortExitPrice = 0;
  double longEntryPrice = 0;
  double stopOutput = 0;
  double shortEntryPrice = 0;
  double barHigh = 0;
  double barLow = 0;
  double targetOutput = 0;
  int32_t stateCode = 0;
  int32_t stateCodeCopy = 0;
  int32_t entrySignal = 0;
  int32_t managed = 0;
  int32_t managedCopy = 0;

  // Flat, targetReached 0, outputs 4 to 13 at 0.0.
  void reset();
  // One calculation.
  void update(const VegaTrackerInput& in);
  // Writes outputs 4 to 16 into out[4..16], leaving the rest of out alone.
  void publish(double* out) const {
    out[4] = longExitPrice;
    out[5] = shortExitPrice;
    out[6] = longEntryPrice;
    out[7] = stopOutput;
    out[8] = shortEntryPrice;
    out[9] = barHigh;
    out[10] = barLow;
    out[11] = targetOutput;
    out[12] = stateCode;
    out[13] = stateCodeCopy;
    out[14] = entrySignal;
    out[15] = managed;
    out[16] = managedCopy;
  }

 private:
  void setCode(int32_t code);
  void undo(int32_t event);
  void openAndManageLong(const VegaTrackerInput& in);
  void shortSide(const VegaTrackerInput& in);
  void open(int32_t& side, int32_t event, int32_t signal, int32_t barCount);
  void manage(const VegaTrackerInput& in, double newStop, double newTarget, bool trailUp);
  void stopOut(int32_t& side, int32_t event);
  void reachTarget();
  void exitAfterTarget(int32_t& side, int32_t event, double& exitPrice, double close);
};

}  // namespace qvr
