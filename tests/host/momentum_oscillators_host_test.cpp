// RATIO and COMBO as a host sees them, in every build.
#include <cmath>
#include <limits>
#include <vector>

#include "../support/ratio_scale_ends.h"
#include "host_library.h"

namespace qvr::host {
namespace {

HostBar barAt(int n, double open, double high, double low, double close) {
  return {n, 20240102, 930, open, high, low, close, 1000.0, 400.0};
}

HostBar barAt(int n, const testing::Bar& b) { return barAt(n, b.open, b.high, b.low, b.close); }

class MomentumOscillators : public EachBuild {
 protected:
  // Ids start at 35, so anything lower means that creation failed. EXPECT lets the test go on with
  // that id.
  int create(const char* key) {
    const int id = lib().init("host-test", key, "ES");
    EXPECT_GE(id, 35) << key;
    return id;
  }

  // Feeds the same random bars to every instance and checks after each bar that
  // all of them read the same outputs 0..3.
  void expectSameOutputs(std::initializer_list<int> ids, int count, unsigned seed) {
    // Every instance is compared exactly with the first id in the list, so a NaN output fails even
    // when all instances hold it. A failed ASSERT leaves this helper only, and the calling test
    // continues.
    for (const HostBar& b : randomWalkBars(count, seed)) {
      for (int id : ids) ASSERT_EQ(feed(lib(), id, b), 0);
      const int first = *ids.begin();
      for (int id : ids)
        for (int out = 0; out <= 3; ++out)
          ASSERT_EQ(lib().value(id, out), lib().value(first, out)) << "bar " << b.bar << ", output " << out;
    }
  }

  // True when some output of the two instances differs at some bar; the bars
  // continue after `after`.
  bool outputsDiffer(int a, int b, int count, unsigned seed, int after = 0) {
    bool differ = false;
    for (HostBar x : randomWalkBars(count, seed)) {
      // Instances that already hold bars need higher numbers here, because a repeated number
      // counts as an update and not as a new bar.
      x.bar += after;
      feed(lib(), a, x);
      feed(lib(), b, x);
      for (int out = 0; out <= 3; ++out) differ = differ || lib().value(a, out) != lib().value(b, out);
    }
    return differ;
  }
};

TEST_P(MomentumOscillators, RatioReachesItsScaleEnds) {
  for (const testing::RatioScaleEnd& c : testing::kRatioScaleEnds) {
    const int id = create("RATIO");
    for (int n = 1; n <= 20; ++n) ASSERT_EQ(feed(lib(), id, barAt(n, c.bar(n))), 0);
    EXPECT_EQ(lib().value(id, 0), c.expected) << c.name;
    EXPECT_EQ(lib().value(id, 1), c.expected) << c.name;
    EXPECT_EQ(lib().value(id, 2), 0.0);
    EXPECT_EQ(lib().value(id, -1), 0.0);
  }
}

TEST_P(MomentumOscillators, RatioClampsItsParameters) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int expected;
  };
  // Fractions are cut (4.9 acts as 4) and large values stop at 299. NaN and 2147483648, one past
  // the int range, act as 1 and not as the upper limit.
  for (const Case c : {Case{0, 1}, Case{-3, 1}, Case{300, 299}, Case{4.9, 4}, Case{nan, 1}, Case{2147483648.0, 1}}) {
    for (int index = 0; index <= 2; ++index) {
      const int odd = create("RATIO"), clamped = create("RATIO"), defaults = create("RATIO");
      EXPECT_EQ(lib().setParameter(odd, index, c.value), 1);
      lib().setParameter(clamped, index, c.expected);
      // 320 bars run past the largest length of 299, so the comparison also covers bars after such
      // a window has filled.
      expectSameOutputs({odd, clamped}, 320, 3);
      EXPECT_TRUE(outputsDiffer(clamped, defaults, 40, 4)) << "index " << index << ", value " << c.value;
    }
  }
}

TEST_P(MomentumOscillators, RatioIgnoresUnknownParametersAndUpdatesOfTheNewestBar) {
  // The instance plain gets each bar once and no parameters, which makes it the reference. Unknown
  // indexes are still answered with 1, so only the outputs can show that they had no effect.
  const int id = create("RATIO"), plain = create("RATIO");
  EXPECT_EQ(lib().setParameter(id, 3, 17), 1);
  EXPECT_EQ(lib().setParameter(id, -1, 17), 1);
  for (const HostBar& b : randomWalkBars(30, 5)) {
    feed(lib(), id, b);
    feed(lib(), plain, b);
    // An update of the newest bar does not move the oscillator; a second
    // update puts the bar back for the next calculation.
    const double ratio = lib().value(id, 0);
    EXPECT_EQ(feed(lib(), id, barAt(b.bar, 1, 1000, 0.5, 900)), 0);
    ASSERT_EQ(lib().value(id, 0), ratio);
    feed(lib(), id, b);
    ASSERT_EQ(lib().value(id, 0), lib().value(plain, 0)) << b.bar;
    ASSERT_EQ(lib().value(id, 1), lib().value(plain, 1)) << b.bar;
  }
}

TEST_P(MomentumOscillators, ComboFirstCalculationYieldsZeroTsi) {
  const int id = create("COMBO");
  for (int out = 0; out <= 3; ++out) EXPECT_EQ(lib().value(id, out), 0.0);
  // A single bar has no earlier close to measure a change from, so the TSI must read 0 and not the
  // result of a division by zero.
  EXPECT_EQ(feed(lib(), id, barAt(1, 101, 108, 97, 106)), 0);
  EXPECT_EQ(lib().value(id, 0), 0.0);
  EXPECT_EQ(lib().value(id, 1), 0.0);
  EXPECT_EQ(lib().value(id, 4), 0.0);
  EXPECT_EQ(lib().value(id, -1), 0.0);
}

TEST_P(MomentumOscillators, ComboTsiOfOneWayClosesIsFullScale) {
  for (double step : {1.0, -1.0}) {
    const int id = create("COMBO");
    double close = 300.0;
    for (int n = 1; n <= 40; ++n) {
      // The moves vary in size but share one sign: upwards the closes run 302, 305, 309, 310. The
      // smoothed change then equals the smoothed absolute change up to its sign, and their ratio
      // is 100 or -100.
      close += step * (1 + n % 4);
      feed(lib(), id, barAt(n, close - step, close + 1, close - 1, close));
      // Bar 1 has no previous close and yields 0, so full scale is due from bar 2.
      // ASSERT_DOUBLE_EQ leaves room for rounding in the smoothing.
      if (n >= 2) {
        ASSERT_DOUBLE_EQ(lib().value(id, 0), 100.0 * step) << "bar " << n;
      }
    }
    EXPECT_GT(lib().value(id, 1) * step, 0.0);
  }
}

TEST_P(MomentumOscillators, ComboIdenticalBarsSetTheSqueezeFlag) {
  const int id = create("COMBO");
  for (int n = 1; n <= 40; ++n) {
    // Without any price change the TSI has nothing to divide by, and the exact comparison with 0.0
    // would also catch a NaN.
    feed(lib(), id, barAt(n, 1234, 1234, 1234, 1234));
    EXPECT_EQ(lib().value(id, 0), 0.0);
    if (n >= 11) {
      EXPECT_EQ(lib().value(id, 2), 1.0) << n;
    }
  }
  EXPECT_EQ(lib().value(id, 3), 0.0);
}

TEST_P(MomentumOscillators, ComboParametersCountOnlyBeforeTheFirstCalculation) {
  const int early = create("COMBO"), late = create("COMBO"), plain = create("COMBO"), another = create("COMBO");
  lib().setParameter(early, 1, 15);
  for (int id : {early, late, plain, another}) feed(lib(), id, barAt(1, 100, 101, 99, 100.5));
  // Index 7 is left out because it keeps counting after the first calculation, as the next test
  // shows.
  for (int index = 0; index <= 6; ++index) lib().setParameter(late, index, index == 5 ? 0.25 : 3);
  for (HostBar b : randomWalkBars(150, 6)) {
    // Bar 1 has been fed already, so the walk is moved up by one to make each of its bars new.
    b.bar += 1;
    for (int id : {late, plain}) feed(lib(), id, b);
    for (int out = 0; out <= 3; ++out) ASSERT_EQ(lib().value(late, out), lib().value(plain, out)) << b.bar;
  }
  // The instance another has seen only bar 1, just like early, so the parameter is the sole
  // difference between them. plain could not serve here, as it has already taken the 150 bars.
  EXPECT_TRUE(outputsDiffer(early, another, 30, 7, 1)) << "the second TSI stage of 15 reached the calculator";
}

TEST_P(MomentumOscillators, ComboWalkLengthCountsAtEveryCalculation) {
  const int changed = create("COMBO"), plain = create("COMBO");
  feed(lib(), changed, barAt(1, 100, 101, 99, 100));
  feed(lib(), plain, barAt(1, 100, 101, 99, 100));
  // Set after the first calculation on purpose: both instances are identical up to here, so any
  // later difference comes from this length.
  lib().setParameter(changed, 7, 5);
  EXPECT_TRUE(outputsDiffer(changed, plain, 200, 8, 1));
}

TEST_P(MomentumOscillators, ComboOutOfRangeWindowsActAsTheNearestValidLength) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int acts;
  };
  // The largest int is cut to 100, but 1e308 lies outside the int range and acts as 1, like NaN
  // and the negative values.
  for (const Case c : {Case{2147483647.0, 100}, Case{1e308, 1}, Case{-1e308, 1}, Case{nan, 1}, Case{0, 1}, Case{-5, 1},
                       Case{101, 100}}) {
    for (int index : {4, 7}) {
      const int odd = create("COMBO"), valid = create("COMBO");
      lib().setParameter(odd, index, c.value);
      lib().setParameter(valid, index, c.acts);
      // 130 bars exceed the longest window of 100, so full windows are compared too.
      expectSameOutputs({odd, valid}, 130, 9);
    }
  }
}

TEST_P(MomentumOscillators, ComboLargestTsiLengthsStayFinite) {
  const int id = create("COMBO");
  // With the largest int as length, int arithmetic has no room even for length + 1, and the
  // smoothing weights become tiny. The outputs must still be finite.
  for (int index = 0; index <= 3; ++index) lib().setParameter(id, index, 2147483647.0);
  for (const HostBar& b : randomWalkBars(20, 10)) {
    feed(lib(), id, b);
    ASSERT_TRUE(std::isfinite(lib().value(id, 0)));
    ASSERT_TRUE(std::isfinite(lib().value(id, 1)));
  }
}

TEST_P(MomentumOscillators, BarsStoredWithoutCalculationDoNotAdvance) {
  for (const char* key : {"RATIO", "COMBO"}) {
    const int id = create(key), plain = create(key);
    for (const HostBar& b : randomWalkBars(25, 11)) {
      feed(lib(), id, b);
      feed(lib(), plain, b);
    }
    // The stored bar spans 10 to 400 and closes at 390, far from the walk, so a calculation on it
    // would show in the outputs.
    EXPECT_EQ(feed(lib(), id, barAt(26, 50, 400, 10, 390), false), 0);
    for (int out = 0; out <= 3; ++out) EXPECT_EQ(lib().value(id, out), lib().value(plain, out)) << key << " " << out;
  }
}

QVR_INSTANTIATE_FOR_EACH_BUILD(MomentumOscillators);

}  // namespace
}  // namespace qvr::host
