// Every key's instance says an output is defined exactly where its catalog row's
// warm-up says, with the bars, dates and swings counted here from what was fed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "components/swing_detector.h"
#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "support/bars.h"

namespace qvr {
namespace {

// The value each parameter holds: its default, or the setting the test made,
// brought into range by the row's rule.
struct Parameters {
  const KeyInfo& key;
  std::vector<std::pair<int, double>> set;

  double stored(int index) const {
    const ParamInfo* row = findParam(key.params, index);
    for (const auto& [i, value] : set) {
      if (i != index) continue;
      const bool integer = row->rule != ParamRule::ClampDouble && row->rule != ParamRule::Unclamped;
      return integer ? paramInt(*row, value) : paramDouble(*row, value);
    }
    return row->hasDefault ? row->defaultValue : 0;  // stored as given
  }
  double named(std::string_view name, double otherwise) const {
    for (const ParamInfo& p : key.params)
      if (name == p.name) return stored(p.index);
    return otherwise;
  }
};

// The events of one kind as counted from the fed bars: the bar of each.
struct Counted {
  std::vector<int32_t> bars;
  int64_t since(int64_t k, int32_t current) const { return current - bars[static_cast<size_t>(k - 1)] + 1; }
};

// Parameter sets per key beyond the defaults: every key without defaults gets
// all of its parameters, and the window and event counts move away from theirs.
std::vector<std::vector<std::pair<int, double>>> settingsOf(std::string_view key) {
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

TEST(Warmup, EveryOutputIsDefinedWhereItsCatalogRowSays) {
  const std::vector<testing::Bar> walk = testing::randomWalk(23, 700);
  const auto catalog = keyCatalog(kBuild);
  for (size_t k = 0; k < catalog.size(); ++k) {
    const KeyInfo& key = catalog[k];
    for (const auto& setting : settingsOf(key.key)) {
      const Parameters params{key, setting};
      std::unique_ptr<Indicator> ind = createIndicator(static_cast<int>(k));
      ind->reset();
      for (const auto& [index, value] : setting) ind->setParameter(index, value);

      SwingDetector detector;
      detector.setLength(static_cast<int>(params.named("swing_length", 5)));
      const int signalLevel = static_cast<int>(params.named("signal_level", 1));
      const bool wallByDate = params.named("wall_mode", 0) == 0;
      const int windowSwings = static_cast<int>(std::max(params.named("start_swing", 0), params.named("end_swing", 0)));
      Counted dates, swings, ranges, window;
      int recorded = 0;
      int32_t previousDate = 0;
      testing::Random volumes(3);
      std::vector<int> defined(key.outputs.size(), 0);
      for (int32_t bar = 1; bar <= static_cast<int32_t>(walk.size()); ++bar) {
        const testing::Bar& b = walk[static_cast<size_t>(bar - 1)];
        const int32_t date = 20240102 + bar / 13;  // days of 13 bars
        const double v1 = 100 + volumes.uniform() * 900, v2 = volumes.uniform() * 500;
        ind->setBar({bar, date, 930 + bar % 13, b.open, b.high, b.low, b.close, v1, v2}, true);

        const bool newDate = date != previousDate;
        previousDate = date;
        const bool swing = std::abs(detector.update(b.open, b.close)) >= signalLevel;
        if (newDate) dates.bars.push_back(bar);
        if (swing) swings.bars.push_back(bar);
        if (wallByDate ? newDate : swing) ranges.bars.push_back(bar);
        if (swing && ++recorded == windowSwings) window.bars.push_back(bar);

        for (size_t o = 0; o < key.outputs.size(); ++o) {
          const Warmup& w = key.outputs[o].warmup;
          const Counted none;
          const Counted& events = w.event == WarmupEvent::NewDate    ? dates
                                  : w.event == WarmupEvent::Swing    ? swings
                                  : w.event == WarmupEvent::RangeEnd ? ranges
                                  : w.event == WarmupEvent::WindowSwings ? window
                                                                         : none;  // no download here
          const bool expected = warmupDone(
              w, [&](int p) { return params.stored(p); }, bar, static_cast<int64_t>(events.bars.size()),
              [&](int64_t n) { return events.since(n, bar); });
          for (int out = key.outputs[o].first; out <= key.outputs[o].last; ++out)
            ASSERT_EQ(ind->outputDefined(out), expected)
                << key.key << " output " << out << " (" << key.outputs[o].name << ") bar " << bar;
          defined[o] += expected;
        }
      }
      // Every output but the box downloads and a window of no swings comes out of its warm-up.
      for (size_t o = 0; o < key.outputs.size(); ++o) {
        const WarmupEvent e = key.outputs[o].warmup.event;
        if (e == WarmupEvent::Download || (e == WarmupEvent::WindowSwings && windowSwings == 0))
          EXPECT_EQ(defined[o], 0) << key.key << " " << key.outputs[o].name;
        else
          EXPECT_GT(defined[o], 0) << key.key << " " << key.outputs[o].name;
      }
    }
  }
}

// The warm-up is what keeps the start values out: STATICPCL's first levels come
// from a range that never closed (a low of 1e20), its first defined ones from
// the first day.
TEST(Warmup, StaticPivotLevelsAreDefinedFromTheFirstClosedDay) {
  const auto catalog = keyCatalog(kBuild);
  const auto row = std::find_if(catalog.begin(), catalog.end(),
                                [](const KeyInfo& k) { return std::string_view(k.key) == "STATICPCL"; });
  std::unique_ptr<Indicator> ind = createIndicator(static_cast<int>(row - catalog.begin()));
  ind->reset();
  const std::vector<testing::Bar> walk = testing::randomWalk(5, 30);
  for (int32_t bar = 1; bar <= 30; ++bar) {
    const testing::Bar& b = walk[static_cast<size_t>(bar - 1)];
    ind->setBar({bar, 20240102 + bar / 10, 930, b.open, b.high, b.low, b.close, 1, 1}, true);
    EXPECT_EQ(ind->outputDefined(0), bar >= 10) << bar;
    if (bar == 1) EXPECT_GT(std::abs(ind->value(0)), 1e19);
    if (bar >= 10) EXPECT_LT(std::abs(ind->value(0)), 1e3) << bar;
  }
}

}  // namespace
}  // namespace qvr
