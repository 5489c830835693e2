// Every key's instance says an output is defined exactly where its catalog row's
// warm-up says, with the bars, dates and swings counted here from what was fed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "components/swing_detector.h"
#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "support/bars.h"
#include "support/warmup_settings.h"

namespace qvr {
namespace {

// The value each parameter holds: its default, or the setting the test made,
// brought into range by the row's rule.
struct Parameters {
  const KeyInfo& key;
  std::vector<std::pair<int, double>> set;

  double stored(int index) const {
    const ParamInfo* row = findParam(key.params, index);
    double v = row->hasDefault ? row->defaultValue : 0;  // stored as given
    for (const auto& [i, value] : set)
      if (i == index) v = paramStored(*row, value);
    return v;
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

TEST(Warmup, EveryOutputIsDefinedWhereItsCatalogRowSays) {
  const std::vector<testing::WarmupBar> bars = testing::warmupBars(700);
  const auto catalog = keyCatalog(kBuild);
  for (size_t k = 0; k < catalog.size(); ++k) {
    const KeyInfo& key = catalog[k];
    for (const auto& setting : testing::warmupSettings(key.key)) {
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
      std::vector<int> defined(key.outputs.size(), 0);
      for (const testing::WarmupBar& b : bars) {
        const int32_t bar = b.bar, date = b.date;
        ind->setBar({bar, date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2}, true);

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
          const Counted& all = w.event == WarmupEvent::NewDate        ? dates
                               : w.event == WarmupEvent::Swing        ? swings
                               : w.event == WarmupEvent::RangeEnd     ? ranges
                               : w.event == WarmupEvent::WindowSwings ? window
                                                                      : none;  // no download here
          Counted events;                                                      // those from the row's bar on
          const int64_t from = warmupCount(w.from, [&](int p) { return params.stored(p); });
          std::copy_if(all.bars.begin(), all.bars.end(), std::back_inserter(events.bars),
                       [&](int32_t at) { return at >= from; });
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
    if (bar == 1) {
      EXPECT_GT(std::abs(ind->value(0)), 1e19);
    }
    if (bar >= 10) {
      EXPECT_LT(std::abs(ind->value(0)), 1e3) << bar;
    }
  }
}

}  // namespace
}  // namespace qvr
