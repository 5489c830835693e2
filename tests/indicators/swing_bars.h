#pragma once

// Bars for the indicators whose ranges end at swing events: a random walk of
// opens and closes, the bars at which a detector of the same settings reports a
// swing, and a feed through the bar interface. Highs and lows never reach the
// detector, so a test may set them freely without moving the events.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "components/swing_detector.h"
#include "core/indicator.h"

namespace qvr::testing_bars {

struct Bar {
  double open, high, low, close;
};

inline std::vector<Bar> randomWalk(uint32_t seed, int count, double start = 100, double step = 0.7) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> move(0, step);
  std::uniform_real_distribution<double> wick(0, step);
  std::vector<Bar> bars;
  double level = start;
  for (int i = 0; i < count; ++i) {
    const double open = level;
    level += move(rng);
    const double close = level;
    bars.push_back({open, std::max(open, close) + wick(rng), std::min(open, close) - wick(rng), close});
  }
  return bars;
}

// Indexes of the bars whose code has an absolute value of at least level.
inline std::vector<size_t> swingEvents(const std::vector<Bar>& bars, int length, int level) {
  SwingDetector d;
  d.setLength(length);
  std::vector<size_t> events;
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    if (std::abs(d.update(b.open, b.close)) >= level) events.push_back(i);
  }
  return events;
}

// Bar i goes in as bar number i + 1.
inline int feed(Indicator& ind, size_t i, const Bar& b, int date = 1, bool calculate = true) {
  return ind.setBar({static_cast<int32_t>(i + 1), date, 0, b.open, b.high, b.low, b.close, 0, 0}, calculate);
}

}  // namespace qvr::testing_bars
