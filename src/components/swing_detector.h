#pragma once

#include <vector>

#include "core/series_buffer.h"

namespace qvr {

// Swing codes -3..3 from a Wilder RSI of the bar's mid price (open + close) / 2,
// smoothed over 3 bars and read against adaptive bands: positive codes for
// troughs, negative for peaks, 0 for nothing.
class SwingDetector {
 public:
  SwingDetector();

  // Length n (at least 1); restarts the warm-up and forgets the last trough and peak.
  void setLength(int n);

  // One feed of a new bar. High and low are accepted and not used.
  int update(double open, double high, double low, double close);

  // One feed that adds a new bar (newBar true) or replaces the newest one.
  int updateBar(double open, double high, double low, double close, bool newBar);

  int length() const;
  int barsSeen() const;
};

}  // namespace qvr
