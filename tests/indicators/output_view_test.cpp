// value(index) reads the outputs an instance stores after each calculation.
// These tests compare every read with a plain reading of the members those
// outputs come from, after every call of a mixed sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <functional>

#include "indicators/float_pcl.h"
#include "indicators/market_map.h"
#include "indicators/ratio.h"
#include "indicators/static_pcl.h"
#include "indicators/swing_map.h"
#include "indicators/swing_pcl.h"
#include "indicators/swing_rsi.h"
#include "indicators/tsi_combo.h"
#include "indicators/vdvr_sum.h"
#include "indicators/vega.h"
#include "indicators/vix_diff.h"
#include "indicators/vol_delta.h"
#include "indicators/wall_ind.h"
#include "support/bars.h"

namespace qvr {
namespace {

double pivots(const PivotLevels& l, int i, double outside) { return i >= 0 && i < 10 ? l.values[i] : outside; }

// Outputs 0, 1, the histogram from 100 and the marks from 500, indexes past
// element 199 reading element 199.
double profile(const ProfileMap& p, int i) {
  if (i == 0) return p.cells[0];
  if (i == 1) return p.cells[1];
  if (i >= 500) return p.marks[std::min(i - 500, 199)];
  if (i >= 100) return p.cells[100 + std::min(i - 100, 199)];
  return 0.0;
}

double vegaTracker(const VegaPositionTracker& t, int i) {
  const double named[] = {t.longExitPrice, t.shortExitPrice, t.longEntryPrice, t.stopOutput, t.shortEntryPrice,
                          t.barHigh,       t.barLow,         t.targetOutput,   static_cast<double>(t.stateCode),
                          static_cast<double>(t.stateCodeCopy), static_cast<double>(t.entrySignal),
                          static_cast<double>(t.managed),       static_cast<double>(t.managedCopy)};
  return i >= 4 && i <= 16 ? named[i - 4] : 0.0;
}

// Feeds bars as a host does (new bars, updates, bars without calculation, an
// older bar number now and then) with parameter changes between them, and
// compares value(i) with plain(i) bit for bit as created, before the first bar
// and after each call. The probes take in the indexes on both sides of each
// key's last output and of the last cell read directly (kDirectOutputs - 1).
template <typename T>
void expectReadsMatch(std::function<double(const T&, int)> plain, std::initializer_list<std::pair<int, double>> setup) {
  const auto ind = testing::created<T>();
  const int probes[] = {INT_MIN, -700, -1, 0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 15, 16, 17, 22, 23, 99, 100, 101, 197, 298,
                        299, 300, 499, 500, 501, 698, 699, 700, 1000, INT_MAX};
  const auto readsMatch = [&](int call) -> ::testing::AssertionResult {
    for (int i : probes)
      if (std::bit_cast<uint64_t>(ind->value(i)) != std::bit_cast<uint64_t>(plain(*ind, i)))
        return ::testing::AssertionFailure() << "call " << call << ", output " << i << ": " << ind->value(i)
                                             << " against " << plain(*ind, i);
    return ::testing::AssertionSuccess();
  };
  ASSERT_TRUE(readsMatch(-2));  // as created
  for (auto [index, value] : setup) ind->setParameter(index, value);
  ASSERT_TRUE(readsMatch(-1));  // before the first bar
  testing::BarWalk walk(23);
  testing::Random random(29);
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
      ind->setBar({number, date, 930, b.open, b.high, b.low, b.close, 500.0 + call % 13, 400.0 + call % 7},
                  u < 0.9);
    }
    ASSERT_TRUE(readsMatch(call));
  }
}

TEST(OutputView, EveryReadIsThePlainReadingOfTheMembers) {
  expectReadsMatch<StaticPCL>([](const StaticPCL& x, int i) { return pivots(x.levels, i, -1.0); }, {});
  expectReadsMatch<FloatPCL>([](const FloatPCL& x, int i) { return pivots(x.levels, i, 0.0); }, {{0, 2}});
  expectReadsMatch<SwingPCL>([](const SwingPCL& x, int i) { return pivots(x.levels, i, 0.0); }, {{0, 2}, {2, 3}});
  expectReadsMatch<WallInd>(
      [](const WallInd& x, int i) {
        if (!x.wallValid) return 0.0;
        return i == 0 ? x.wallLow : i == 1 ? x.wallHigh : i == 2 ? x.wallScore : 0.0;
      },
      {{3, 1e9}});
  expectReadsMatch<MarketMap>([](const MarketMap& x, int i) { return profile(x.profile, i); }, {{2, 40}});
  expectReadsMatch<SwingMap>(
      [](const SwingMap& x, int i) {
        return i == 2 ? x.firstOffset : i == 3 ? x.lastOffset : profile(x.profile, i);
      },
      {{3, 2}, {4, 1}, {2, 2}});
  expectReadsMatch<Ratio>(
      [](const Ratio& x, int i) { return i == 0 ? x.ratioSeries.at(0) : i == 1 ? x.signal : 0.0; }, {});
  expectReadsMatch<VixDiff>(
      [](const VixDiff& x, int i) { return i == 0 ? x.oscillator : i == 1 ? x.signalValue : 0.0; },
      {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}});
  expectReadsMatch<VolDelta>(
      [](const VolDelta& x, int i) { return i == 0 ? x.upVolume : i == 1 ? x.downVolume : 0.0; }, {});
  expectReadsMatch<VDVRSum>([](const VDVRSum& x, int) { return x.result; }, {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}});
  expectReadsMatch<TSICombo>(
      [](const TSICombo& x, int i) {
        const double flags[] = {x.tsiCalculator.tsi, x.tsiCalculator.signal, x.squeezeDetector.squeezeOn ? 1.0 : 0.0,
                                x.walkSignal ? 1.0 : 0.0};
        return i >= 0 && i < 4 ? flags[i] : 0.0;
      },
      {});
  expectReadsMatch<Vega>([](const Vega& x, int i) { return i == 2 ? x.output2 : vegaTracker(x.tracker, i); },
                         {{6, 1}, {7, 1}, {1, 3}, {0, 1}});
  expectReadsMatch<SwingRSI>(
      [](const SwingRSI& x, int i) {
        return i == 0 ? x.profileLower : i == 1 ? x.profilePeak : i == 2 ? x.profileUpper : 0.0;
      },
      {{0, 2}});
}

}  // namespace
}  // namespace qvr
