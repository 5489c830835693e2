// MARKETMAP and SWINGMAP through the seven functions of each built library.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host_library.h"

namespace qvr::host {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Bar {
  double open, high, low, close, volume1, volume2;
};

// Bar n of a deterministic series. With a flat mid price (open = close = 100) no
// swing detector ever reports a swing; otherwise the mid price walks.
Bar barNumber(int n, bool flatMid = true) {
  // The remainders repeat together every 35 bars, while the drift of -0.01 and +0.02 per bar keeps
  // later bars distinct. Bar 1 gets low 100.99 and high 104.02.
  const double low = 100.0 + n % 7 - n * 0.01;
  const double high = 103.0 + n % 5 + n * 0.02;
  if (flatMid) return {100.0, high, low, 100.0, 6.0 + n % 11, 4.0};
  // Open and close lie 0.2 either side of mid, so their mean follows the two sine waves while low
  // and high stay as in the flat series.
  const double mid = 100.0 + 3.0 * std::sin(n * 0.37) + std::sin(n * 1.9);
  return {mid - 0.2, high, low, mid + 0.2, 6.0 + n % 11, 4.0};
}

class ProfileKeys : public EachBuild {
 protected:
  int create(const char* key) const {
    const int id = lib().init("test", key, "SYM");
    EXPECT_GE(id, 35) << key;
    return id;
  }
  int setBar(int id, int n, const Bar& b, bool calculate = true) const {
    // Both entry points take the same arguments, so one call serves either. Date and time are
    // constant, which leaves the bar number as the only thing that orders the bars.
    return (calculate ? lib().setBar : lib().setBarNoCalc)(id, n, 20240101, 930, b.open, b.high, b.low, b.close,
                                                           b.volume1, b.volume2);
  }
  void setParameters(int id, std::initializer_list<std::pair<int, double>> params) const {
    for (auto [index, value] : params) EXPECT_EQ(lib().setParameter(id, index, value), 1);
  }
  std::vector<double> outputs(int id) const {
    std::vector<double> v;
    // The 700 indexes take in the scalar outputs from 0, the buckets from 100, the marks from 500
    // and the gaps between them, so comparing two such vectors also covers indexes that should
    // read 0.
    for (int index = 0; index < 700; ++index) v.push_back(lib().value(id, index));
    return v;
  }
  // Everything but SWINGMAP's offsets (outputs 2 and 3), which MARKETMAP answers 0.0.
  std::vector<double> profile(int id) const {
    std::vector<double> v = outputs(id);
    v[2] = v[3] = 0.0;
    return v;
  }
  double bucket(int id, int j) const { return lib().value(id, 100 + j); }
  void checkMarks(const std::string& key, int id) const {
    // Requires an instance set to 199 buckets, whose last mark is number 198. With the default of
    // 100 buckets the end mark would sit at 99 and the MARKETMAP checks below would fail.
    for (int j = 0; j < 199; ++j) {
      const double m = mark(id, j);
      ASSERT_TRUE(m == 0.0 || m == 1.0 || m == 2.0) << key << " " << j;
    }
    if (key == "MARKETMAP") {
      EXPECT_EQ(mark(id, 0), 1.0);
      EXPECT_EQ(mark(id, 198), 1.0);
    }
  }
  double mark(int id, int j) const { return lib().value(id, 500 + j); }
};

TEST_P(ProfileKeys, DefaultProfileOfOneBar) {
  for (const char* key : {"MARKETMAP", "SWINGMAP"}) {
    const int id = create(key);
    EXPECT_EQ(lib().setBar(id, 1, 20240101, 930, 15.0, 20.0, 10.0, 12.0, 30.0, 10.0), 0) << key;
    EXPECT_EQ(lib().value(id, 0), 10.0) << key;
    EXPECT_EQ(lib().value(id, 1), 20.0) << key;
    EXPECT_EQ(lib().value(id, 2), 0.0) << key;
    EXPECT_EQ(lib().value(id, 3), 0.0) << key;
    EXPECT_EQ(bucket(id, 0), 0.0) << key;
    for (int j = 1; j < 100; ++j) EXPECT_EQ(bucket(id, j), 1.0) << key << " " << j;
    // Buckets 1 to 99 tie at 1.0, and the single mark 2 falls on the lowest of them. The two end
    // marks are 1 whatever their buckets hold.
    for (int j = 0; j < 100; ++j)
      EXPECT_EQ(mark(id, j), j == 0 || j == 99 ? 1.0 : j == 1 ? 2.0 : 0.0) << key << " " << j;
    EXPECT_EQ(lib().value(id, 150), 1.0) << key;  // bucket 50
    // These indexes lie in the gaps or outside the ranges: 200 is one past the last of 100
    // buckets, and the int limits would expose a bounds check that overflows.
    for (int index : {-1, 50, 99, 200, 250, 350, 699, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
      EXPECT_EQ(lib().value(id, index), 0.0) << key << " " << index;
  }
}

TEST_P(ProfileKeys, MarketMapOffsetOrderDoesNotMatter) {
  const int swapped = create("MARKETMAP"), ordered = create("MARKETMAP"), other = create("MARKETMAP");
  setParameters(swapped, {{1, 20}, {2, 5}});
  setParameters(ordered, {{1, 5}, {2, 20}});
  // Differs from swapped by one bar in one offset, which proves at the end that the offsets affect
  // the outputs at all.
  setParameters(other, {{1, 20}, {2, 6}});
  for (int n = 1; n <= 80; ++n) {
    for (int id : {swapped, ordered, other}) EXPECT_EQ(setBar(id, n, barNumber(n)), 0);
    // Comparing from bar 1 includes the start, when the offsets still point before the first
    // stored bar.
    ASSERT_EQ(outputs(swapped), outputs(ordered)) << n;
  }
  EXPECT_NE(outputs(swapped), outputs(other));
}

TEST_P(ProfileKeys, SwingMapOffsetOrderDoesNotMatter) {
  // signalLevel 0: every new bar is a recorded swing, so swing k lies k - 1 bars back.
  const int swapped = create("SWINGMAP"), ordered = create("SWINGMAP"), market = create("MARKETMAP");
  setParameters(swapped, {{1, 19}, {2, 5}});
  setParameters(ordered, {{1, 5}, {2, 19}});
  // Swing 19 lies 18 bars back and swing 5 lies 4 back, so these plain offsets describe the same
  // window.
  setParameters(market, {{1, 18}, {2, 4}});
  for (int n = 1; n <= 60; ++n)
    for (int id : {swapped, ordered, market}) setBar(id, n, barNumber(n, false));
  // The offsets are reported in the order of the parameters even though the profile is the same
  // either way round.
  EXPECT_EQ(lib().value(swapped, 2), 18.0);
  EXPECT_EQ(lib().value(swapped, 3), 4.0);
  EXPECT_EQ(lib().value(ordered, 2), 4.0);
  EXPECT_EQ(lib().value(ordered, 3), 18.0);
  EXPECT_EQ(profile(swapped), profile(ordered));
  EXPECT_EQ(profile(swapped), profile(market));
}

TEST_P(ProfileKeys, MarketMapFarOffsets) {
  const int at299 = create("MARKETMAP"), at298 = create("MARKETMAP"), far = create("MARKETMAP");
  setParameters(at299, {{2, 299}});
  setParameters(at298, {{2, 298}});
  setParameters(far, {{1, 299}, {2, 1e9}});
  // At bar 300 an offset of 299 reaches this bar and 298 stops at bar 2. Its huge range and volume
  // would make the two profiles differ if the window took it in.
  const Bar spike = {100.0, 900.0, 1.0, 100.0, 1e6, 0.0};
  for (int n = 1; n <= 320; ++n) {
    const Bar b = n == 1 ? spike : barNumber(n);
    for (int id : {at299, at298, far}) setBar(id, n, b);
    ASSERT_EQ(outputs(at299), outputs(at298)) << n;
  }
  // Both ends at offset 299: nothing visited, the low and high of that bar.
  EXPECT_EQ(lib().value(far, 0), barNumber(320 - 299).low);
  // Offset 299 from bar 320 is bar 21, with low 99.79 and high 104.42. The offset of 1e9 is cut to
  // 299 as well, so the window has no extent.
  EXPECT_EQ(lib().value(far, 1), barNumber(320 - 299).high);
  for (int j = 0; j <= 100; ++j) EXPECT_EQ(bucket(far, j), 0.0) << j;
  for (int j = 0; j < 100; ++j) EXPECT_EQ(mark(far, j), j == 0 || j == 99 ? 1.0 : 0.0) << j;
}

TEST_P(ProfileKeys, SwingMapFarOffsets) {
  const int map = create("SWINGMAP"), market = create("MARKETMAP");
  setParameters(market, {{2, 299}});
  // Swings at bars 1..5 (signalLevel 0 records every bar), then none.
  for (int n = 1; n <= 5; ++n) setBar(map, n, barNumber(n));
  // Raising the level after five bars stops the recording, since the flat mid price gives no
  // swings of its own. Bar 5 therefore stays swing 1 and bar 4 swing 2 for the rest of the test.
  setParameters(map, {{4, 3}});
  for (int n = 6; n <= 405; ++n) setBar(map, n, barNumber(n));
  for (int n = 1; n <= 405; ++n) setBar(market, n, barNumber(n));
  // Newest bar to swing 1, 400 bars back: cut at 298.
  EXPECT_EQ(lib().value(map, 3), 400.0);
  EXPECT_EQ(profile(map), profile(market));

  // Swings 2 and 1 now lie 402 and 401 bars back: no stored bar in the window.
  setParameters(map, {{1, 2}});
  // A changed parameter takes effect at the next new bar. From bar 406, swing 2 at bar 4 is 402
  // back and swing 1 at bar 5 is 401 back.
  setBar(map, 406, barNumber(406));
  EXPECT_EQ(lib().value(map, 2), 402.0);
  EXPECT_EQ(lib().value(map, 3), 401.0);
  // An empty window still builds a profile: low, high and buckets become 0, but the end marks are
  // set.
  EXPECT_EQ(lib().value(map, 0), 0.0);
  EXPECT_EQ(lib().value(map, 1), 0.0);
  for (int j = 0; j <= 100; ++j) EXPECT_EQ(bucket(map, j), 0.0) << j;
  for (int j = 0; j < 100; ++j) EXPECT_EQ(mark(map, j), j == 0 || j == 99 ? 1.0 : 0.0) << j;
}

TEST_P(ProfileKeys, SwingMapBothEndsAtTheNewestBarNeverBuild) {
  const int id = create("SWINGMAP");
  setParameters(id, {{2, 0}});
  for (int n = 1; n <= 30; ++n) EXPECT_EQ(setBar(id, n, barNumber(n, false)), 0);
  // Even the end marks stay 0 here, which tells a profile that was never built from one built on
  // an empty window.
  EXPECT_EQ(outputs(id), std::vector<double>(700, 0.0));
}

TEST_P(ProfileKeys, StoringWithoutCalculation) {
  // SWINGMAP records swings from bars stored without calculation; MARKETMAP's
  // window takes those bars in at the next calculation.
  for (const char* key : {"MARKETMAP", "SWINGMAP"}) {
    const int quiet = create(key), calculated = create(key);
    for (int id : {quiet, calculated}) setParameters(id, {{1, 3}, {2, 1}, {4, 1}});
    for (int n = 1; n <= 400; ++n) {
      EXPECT_EQ(setBar(calculated, n, barNumber(n, false)), 0);
      EXPECT_EQ(setBar(quiet, n, barNumber(n, false), false), 0);
      if (n == 1) {
        EXPECT_EQ(outputs(quiet), std::vector<double>(700, 0.0)) << key;
      }
    }
    // Kept to show that bar 401 changes the outputs. Otherwise the two instances could agree
    // without the last calculation having done anything.
    const std::vector<double> before = outputs(calculated);
    // This is the only calculation quiet ever runs, so its result rests entirely on the 400 bars
    // stored before it.
    EXPECT_EQ(setBar(quiet, 401, barNumber(401, false)), 0);
    EXPECT_EQ(setBar(calculated, 401, barNumber(401, false)), 0);
    EXPECT_EQ(outputs(quiet), outputs(calculated)) << key;
    EXPECT_NE(outputs(calculated), before) << key;
  }
}

TEST_P(ProfileKeys, UpdatesAndOlderBarsKeepTheOutputs) {
  for (const char* key : {"MARKETMAP", "SWINGMAP"}) {
    const int id = create(key);
    setParameters(id, {{0, 50}, {2, 10}});
    for (int n = 1; n <= 20; ++n) setBar(id, n, barNumber(n));
    const std::vector<double> before = outputs(id);
    // New parameters wait for a new bar. The two calls below are an update of bar 20 and an older
    // bar 12, so neither may bring them into effect.
    setParameters(id, {{0, 7}, {1, 3}});
    EXPECT_EQ(setBar(id, 20, {100.0, 500.0, 1.0, 100.0, 1e6, 0.0}), 0);
    EXPECT_EQ(setBar(id, 12, barNumber(12)), 0);
    EXPECT_EQ(outputs(id), before) << key;
  }
}

// Prices, volumes, bar numbers and parameters the host may send: every call
// answers and the marks stay 0, 1 or 2; MARKETMAP, which builds on every new bar,
// keeps its end marks in place.
TEST_P(ProfileKeys, HostileInputs) {
  // Besides NaN and infinities, the set has a high below its low, a negative volume and a range of
  // 1.7e308 to -1.7e308, whose difference overflows to infinity.
  const Bar hostile[] = {{kNan, kNan, kNan, kNan, kNan, kNan},           {1.0, kInf, -kInf, 1.0, 1.0, 1.0},
                         {1e300, 1e300, -1e300, 1e300, 1e300, 1e300},    {5.0, 1.0, 9.0, 5.0, kInf, 0.0},
                         {1.7e308, 1.7e308, -1.7e308, 0.0, -kInf, kInf}, {2.0, 3.0, 1.0, 2.0, -5.0, 0.0}};
  const double params[] = {kNan, kInf, -kInf, 1e308, -1e308, 0.0, 199.0, 299.0, 19.0};
  for (const char* key : {"MARKETMAP", "SWINGMAP"}) {
    const int id = create(key);
    int n = 0;
    for (double p : params) {
      for (int index = -1; index <= 5; ++index) EXPECT_EQ(lib().setParameter(id, index, p), 1);
      // Overwrites indexes 0, 2 and 4 so that checkMarks finds its 199 buckets, while parameter 1
      // keeps the extreme value p.
      setParameters(id, {{0, 199}, {2, 298}, {4, 1}});
      for (const Bar& b : hostile) {
        EXPECT_EQ(setBar(id, ++n, b), 0);
        ++n;
        // An ordinary bar follows each hostile one, so calculations also run with the bad values
        // inside the window and not only on the newest bar.
        EXPECT_EQ(setBar(id, n, barNumber(n, false)), 0);
        checkMarks(key, id);
      }
    }
    // The loops end at bar 108 (9 parameters, 6 bars, 2 numbers each), so this jump skips over two
    // billion numbers. No newer number exists after it, which makes the next call an older bar and
    // the last one an update.
    EXPECT_EQ(setBar(id, std::numeric_limits<int>::max(), barNumber(1)), 0);
    checkMarks(key, id);
    EXPECT_EQ(setBar(id, std::numeric_limits<int>::min(), barNumber(2)), 0);
    EXPECT_EQ(setBar(id, std::numeric_limits<int>::max(), hostile[0]), 0);
    checkMarks(key, id);
  }
}

// The same bars give the same outputs in every build.
TEST_P(ProfileKeys, SameResultsInEveryBuild) {
  std::vector<double> trace;
  for (const char* key : {"MARKETMAP", "SWINGMAP"}) {
    const int id = create(key);
    setParameters(id, {{0, 61}, {1, 3}, {2, 40}, {4, 1}});
    for (int n = 1; n <= 500; ++n) {
      setBar(id, n, barNumber(n, false));
      // Ten snapshots of 700 outputs for each of the two keys give 14000 values per build.
      if (n % 50 == 0)
        for (double v : outputs(id)) trace.push_back(v);
    }
  }
  // The static outlives the single test, so the first build to run in the process supplies the
  // reference for those after it. The comparison is exact, without tolerance for rounding.
  static std::vector<double> first;
  if (first.empty()) first = trace;
  EXPECT_EQ(trace, first);
}

QVR_INSTANTIATE_FOR_EACH_BUILD(ProfileKeys);

}  // namespace
}  // namespace qvr::host
