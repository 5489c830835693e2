// RATIO and COMBO as a host sees them, in every build.
#include <climits>
#include <cmath>
#include <limits>

#include "support/bar_walk.h"
#include "support/ratio_scale_ends.h"
#include "support/loaded_library.h"

namespace qvr {
namespace {

using testing::Bar;

class MomentumOscillators : public testing::LoadedLibraryTest {
 protected:
  // Feeds the same random bars to every instance and checks after each bar
  // that all of them read the same outputs 0..3.
  void expectSameOutputs(std::initializer_list<int> ids, int bars, uint64_t seed) {
    testing::BarWalk walk(seed);
    for (int bar = 1; bar <= bars; ++bar) {
      const Bar b = walk.next();
      for (int id : ids) ASSERT_EQ(feed(id, bar, b), 0);
      const int first = *ids.begin();
      for (int id : ids)
        for (int out = 0; out <= 3; ++out)
          ASSERT_EQ(lib.value(id, out), lib.value(first, out)) << "bar " << bar << ", output " << out;
    }
  }

  // True when some output of the two instances differs at some bar.
  bool outputsDiffer(int a, int b, int bars, uint64_t seed) {
    testing::BarWalk walk(seed);
    bool differ = false;
    for (int bar = 1; bar <= bars; ++bar) {
      const Bar x = walk.next();
      feed(a, bar, x);
      feed(b, bar, x);
      for (int out = 0; out <= 3; ++out) differ = differ || lib.value(a, out) != lib.value(b, out);
    }
    return differ;
  }
};

TEST_P(MomentumOscillators, RatioReachesItsScaleEnds) {
  for (const testing::RatioScaleEnd& c : testing::kRatioScaleEnds) {
    const int id = create("RATIO");
    for (int bar = 1; bar <= 20; ++bar) ASSERT_EQ(feed(id, bar, c.bar(bar)), 0);
    EXPECT_EQ(lib.value(id, 0), c.expected) << c.name;
    EXPECT_EQ(lib.value(id, 1), c.expected) << c.name;
    EXPECT_EQ(lib.value(id, 2), 0.0);
    EXPECT_EQ(lib.value(id, -1), 0.0);
  }
}

TEST_P(MomentumOscillators, RatioClampsItsParameters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int expected;
  };
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{300, 299}, Case{4.9, 4}, Case{nan, 1}, Case{2147483648.0, 1}}) {
    for (int index = 0; index <= 2; ++index) {
      const int odd = create("RATIO"), clamped = create("RATIO"), defaults = create("RATIO");
      EXPECT_EQ(lib.setParameter(odd, index, c.value), 1);
      lib.setParameter(clamped, index, c.expected);
      expectSameOutputs({odd, clamped}, 320, 3);
      EXPECT_TRUE(outputsDiffer(clamped, defaults, 40, 4)) << "index " << index << ", value " << c.value;
    }
  }
}

TEST_P(MomentumOscillators, RatioIgnoresUnknownParametersAndRepeatedBars) {
  const int id = create("RATIO"), plain = create("RATIO");
  EXPECT_EQ(lib.setParameter(id, 3, 17), 1);
  EXPECT_EQ(lib.setParameter(id, -1, 17), 1);
  testing::BarWalk walk(5);
  for (int bar = 1; bar <= 30; ++bar) {
    const Bar b = walk.next();
    feed(id, bar, b);
    feed(plain, bar, b);
    // An update of the newest bar does not move the oscillator; a second
    // update puts the bar back for the next calculation.
    const double ratio = lib.value(id, 0);
    EXPECT_EQ(feed(id, bar, {1, 1000, 0.5, 900}), 0);
    ASSERT_EQ(lib.value(id, 0), ratio);
    feed(id, bar, b);
    ASSERT_EQ(lib.value(id, 0), lib.value(plain, 0)) << bar;
    ASSERT_EQ(lib.value(id, 1), lib.value(plain, 1)) << bar;
  }
}

TEST_P(MomentumOscillators, ComboFirstCalculationYieldsZeroTsi) {
  const int id = create("COMBO");
  for (int out = 0; out <= 3; ++out) EXPECT_EQ(lib.value(id, out), 0.0);
  EXPECT_EQ(feed(id, 1, {101, 108, 97, 106}), 0);
  EXPECT_EQ(lib.value(id, 0), 0.0);
  EXPECT_EQ(lib.value(id, 1), 0.0);
  EXPECT_EQ(lib.value(id, 4), 0.0);
  EXPECT_EQ(lib.value(id, -1), 0.0);
}

TEST_P(MomentumOscillators, ComboTsiOfOneWayClosesIsFullScale) {
  for (double step : {1.0, -1.0}) {
    const int id = create("COMBO");
    double close = 300.0;
    for (int bar = 1; bar <= 40; ++bar) {
      close += step * (1 + bar % 4);
      feed(id, bar, {close - step, close + 1, close - 1, close});
      if (bar >= 2) {
        ASSERT_DOUBLE_EQ(lib.value(id, 0), 100.0 * step) << "bar " << bar;
      }
    }
    EXPECT_GT(lib.value(id, 1) * step, 0.0);
  }
}

TEST_P(MomentumOscillators, ComboIdenticalBarsSetTheSqueezeFlag) {
  const int id = create("COMBO");
  for (int bar = 1; bar <= 40; ++bar) {
    feed(id, bar, testing::flatBar(1234.0));
    EXPECT_EQ(lib.value(id, 0), 0.0);
    if (bar >= 11) {
      EXPECT_EQ(lib.value(id, 2), 1.0) << bar;
    }
  }
  EXPECT_EQ(lib.value(id, 3), 0.0);
}

TEST_P(MomentumOscillators, ComboParametersCountOnlyBeforeTheFirstCalculation) {
  const int early = create("COMBO"), late = create("COMBO"), plain = create("COMBO");
  lib.setParameter(early, 1, 15);
  const Bar first{100, 101, 99, 100.5};
  for (int id : {early, late, plain}) feed(id, 1, first);
  for (int index = 0; index <= 6; ++index) lib.setParameter(late, index, index == 5 ? 0.25 : 3);
  expectSameOutputs({late, plain}, 150, 6);

  const int another = create("COMBO");
  feed(another, 1, first);
  EXPECT_TRUE(outputsDiffer(early, another, 30, 7)) << "the second TSI stage of 15 reached the calculator";
}

TEST_P(MomentumOscillators, ComboWalkLengthCountsAtEveryCalculation) {
  const int changed = create("COMBO"), plain = create("COMBO");
  feed(changed, 1, {100, 101, 99, 100});
  feed(plain, 1, {100, 101, 99, 100});
  lib.setParameter(changed, 7, 5);
  EXPECT_TRUE(outputsDiffer(changed, plain, 200, 8));
}

TEST_P(MomentumOscillators, ComboOutOfRangeWindowsAreSafe) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int acts;
  };
  for (const Case c : {Case{2147483647.0, 100}, Case{1e308, 1}, Case{-1e308, 1}, Case{nan, 1}, Case{0, 1},
                       Case{-5, 1}, Case{101, 100}}) {
    for (int index : {4, 7}) {
      const int odd = create("COMBO"), valid = create("COMBO");
      lib.setParameter(odd, index, c.value);
      lib.setParameter(valid, index, c.acts);
      expectSameOutputs({odd, valid}, 130, 9);
    }
  }
}

TEST_P(MomentumOscillators, ComboLargestTsiLengthsStayFinite) {
  const int id = create("COMBO");
  for (int index = 0; index <= 3; ++index) lib.setParameter(id, index, 2147483647.0);
  testing::BarWalk walk(10);
  for (int bar = 1; bar <= 20; ++bar) {
    feed(id, bar, walk.next());
    ASSERT_TRUE(std::isfinite(lib.value(id, 0)));
    ASSERT_TRUE(std::isfinite(lib.value(id, 1)));
  }
}

TEST_P(MomentumOscillators, BarsStoredWithoutCalculationDoNotAdvance) {
  for (const char* key : {"RATIO", "COMBO"}) {
    const int id = create(key), plain = create(key);
    testing::BarWalk walk(11);
    for (int bar = 1; bar <= 25; ++bar) {
      const Bar b = walk.next();
      feed(id, bar, b);
      feed(plain, bar, b);
    }
    EXPECT_EQ(feedNoCalc(id, 26, {50, 400, 10, 390}), 0);
    for (int out = 0; out <= 3; ++out) EXPECT_EQ(lib.value(id, out), lib.value(plain, out)) << key << " " << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, MomentumOscillators, ::testing::ValuesIn(kAllBuilds), testing::buildLabel);

}  // namespace
}  // namespace qvr
