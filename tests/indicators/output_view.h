#pragma once

// value(index) reads the outputs an instance stores after each calculation.
// expectReadsMatch compares every read with a plain reading of the members those
// outputs come from, after every call of a mixed sequence; each key's own tests
// call it with that plain reading.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>

#include "components/pivot_levels.h"
#include "components/profile_map.h"
#include "support/bars.h"

namespace qvr::testing {

inline double pivots(const PivotLevels& l, int i, double outside) { return i >= 0 && i < 10 ? l.values[i] : outside; }

// Outputs 0, 1, the histogram from 100 and the marks from 500, indexes past
// element 199 reading element 199.
inline double profile(const ProfileMap& p, int i) {
  if (i == 0) return p.cells[0];
  if (i == 1) return p.cells[1];
  if (i >= 500) return p.marks[std::min(i - 500, 199)];
  if (i >= 100) return p.cells[100 + std::min(i - 100, 199)];
  return 0.0;
}

// Feeds bars as a host does (new bars, updates, bars without calculation, an
// older bar number now and then) with parameter changes between them, and
// compares value(i) with plain(i) bit for bit as created, before the first bar
// and after each call. The probes take in the indexes on both sides of each
// key's last output and of the last cell read directly (kDirectOutputs - 1).
template <typename T>
void expectReadsMatch(std::function<double(const T&, int)> plain, std::initializer_list<std::pair<int, double>> setup) {
  const auto ind = created<T>();
  const int probes[] = {INT_MIN, -700, -1,  0,   1,   2,   3,   4,   5,   7,   9,   10,  11,  15,  16,   17,     22,
                        23,      99,   100, 101, 197, 298, 299, 300, 499, 500, 501, 698, 699, 700, 1000, INT_MAX};
  const auto readsMatch = [&](int call) -> ::testing::AssertionResult {
    for (int i : probes)
      if (std::bit_cast<uint64_t>(ind->value(i)) != std::bit_cast<uint64_t>(plain(*ind, i)))
        return ::testing::AssertionFailure()
               << "call " << call << ", output " << i << ": " << ind->value(i) << " against " << plain(*ind, i);
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(readsMatch(-2));  // as created
  for (auto [index, value] : setup) ind->setParameter(index, value);
  ASSERT_TRUE(readsMatch(-1));  // before the first bar
  BarWalk walk(23);
  Random random(29);
  const double parameterValues[] = {0, 1, 2, 3, 5, 40, 199, 300, -4, 2.5};
  int bar = 0;
  for (int call = 0; call < 1500; ++call) {
    const testing::Bar b = walk.next();
    const double u = random.uniform();
    if (u < 0.03) {
      ind->setParameter(static_cast<int>(random.uniform() * 20) - 1, parameterValues[call % 10]);
    } else {
      const int number = u < 0.6 ? ++bar : u < 0.95 ? bar : bar - 3;
      const int date = 20240101 + bar / 7;
      ind->setBar({number, date, 930, b.open, b.high, b.low, b.close, 500.0 + call % 13, 400.0 + call % 7}, u < 0.9);
    }
    ASSERT_TRUE(readsMatch(call));
  }
}

}  // namespace qvr::testing
