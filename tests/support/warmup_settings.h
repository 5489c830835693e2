#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "support/bars.h"

namespace qvr::testing {

// Parameter sets per key beyond the defaults: every key without defaults gets
// all of its parameters, and the window and event counts move away from theirs.
inline std::vector<std::vector<std::pair<int, double>>> warmupSettings(std::string_view key) {
  if (key == "RATIO") return {{}, {{0, 12}, {1, 3}, {2, 7}}};
  if (key == "VOLDELTA") return {{}, {{0, 9}, {1, 4}}};
  if (key == "VIXDIFF") return {{{0, 3}, {1, 2}, {2, 4}, {3, 2}, {4, 3}}, {{0, 10}, {1, 5}, {2, 1}, {3, 5}, {4, 8}}};
  if (key == "VDVRS") return {{{0, 3}, {1, 6}, {2, 2}, {3, 4}, {4, 5}}, {{0, 8}, {1, 2}, {2, 40}, {3, 4}, {4, 5}}};
  if (key == "MARKETMAP") return {{}, {{1, 30}, {2, 4}}, {{1, 2}, {2, 45}}};
  if (key == "SWINGMAP") return {{}, {{1, 3}, {2, 1}, {4, 1}}, {{1, 0}, {2, 0}}};
  if (key == "SWINGPCL") return {{}, {{2, 4}}};
  if (key == "FLOATPCL") return {{}, {{0, 3}, {1, 2}}};
  if (key == "WALLIND") return {{}, {{0, 1}}};
  if (key == "COMBO") return {{}, {{4, 150}, {7, 6}}, {{4, 0}, {7, -3}}};
  return {{}};
}

// Bars of a random walk in days of 13, with volumes: what the warm-up tests feed.
struct WarmupBar {
  int32_t bar, date, time;
  double open, high, low, close, volume1, volume2;
};
inline std::vector<WarmupBar> warmupBars(int count) {
  std::vector<WarmupBar> out;
  const std::vector<Bar> walk = randomWalk(23, count);
  Random volumes(3);
  for (int32_t bar = 1; bar <= count; ++bar) {
    const Bar& b = walk[static_cast<size_t>(bar - 1)];
    const double v1 = 100 + volumes.uniform() * 900, v2 = volumes.uniform() * 500;
    out.push_back({bar, 20240102 + bar / 13, 930 + bar % 13, b.open, b.high, b.low, b.close, v1, v2});
  }
  return out;
}

}  // namespace qvr::testing
