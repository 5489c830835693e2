// VOLDELTA, VDVRS and VIXDIFF driven through the seven functions of each build.
#include <cmath>
#include <initializer_list>

#include "../indicators/volume_oscillator_scenarios.h"
#include "host_library.h"

namespace qvr::host {
namespace {

// Runs VOLDELTA, VDVRS and VIXDIFF bar by bar and compares their outputs with shared scenario
// tables, with hand-worked numbers or with a second instance whose parameters should act the same.
// Parameters are set right after creation, except where a test shows what happens while one is
// unset. The tests also pin down which calls advance an indicator: VOLDELTA steps its average on
// updates and older bars too, while VIXDIFF moves on new bars only.
constexpr int32_t kDay = 20240102;

class VolumeOscillatorsHost : public EachBuild {
 protected:
  int create(const char* key) {
    const int id = lib().init("host test", key, "TEST");
    EXPECT_GE(id, 35) << key;
    return id;
  }

  // Values go to indexes 0, 1, 2 and so on by position, so a list cannot skip a parameter; tests
  // that leave one unset call setParameter themselves.
  void setParameters(int id, std::initializer_list<double> values) {
    int index = 0;
    for (double v : values) EXPECT_EQ(lib().setParameter(id, index++, v), 1);
  }

  int bar(int id, int number, int date, double open, double high, double low, double close, double volume1,
          double volume2) {
    return lib().setBar(id, number, date, 930, open, high, low, close, volume1, volume2);
  }

  // A bar whose open and close are mid, one either side for high and low.
  int midBar(int id, int number, int date, double mid, double volume) {
    return bar(id, number, date, mid, mid + 1, mid - 1, mid, volume / 2, volume / 2);
  }
};

TEST_P(VolumeOscillatorsHost, VolDeltaSumsTheNewestFiveBarsByDefault) {
  const int id = create("VOLDELTA");
  EXPECT_EQ(lib().value(id, 0), 0.0);
  EXPECT_EQ(lib().value(id, 1), 0.0);
  int number = 0;
  for (const scenarios::VolumeStep& s : scenarios::kVolDeltaDefaults) {
    EXPECT_EQ(bar(id, ++number, kDay, 10, 11, 9, 10, s.volume1, s.volume2), 0);
    EXPECT_EQ(lib().value(id, 0), s.up) << number;
    EXPECT_EQ(lib().value(id, 1), s.down) << number;
    EXPECT_EQ(lib().value(id, 2), 0.0);
    EXPECT_EQ(lib().value(id, -1), 0.0);
  }
}

TEST_P(VolumeOscillatorsHost, VolDeltaEmaStepsOnEveryCalculation) {
  const int id = create("VOLDELTA");
  setParameters(id, {1, 3});
  // Length 3 gives a weight of 2 / (3 + 1) = 0.5, so each calculation halves the distance from the
  // average, which starts at 0, to the volume 8: 4, 6, 7.
  const double expected[] = {4, 6, 7};
  for (double e : expected) {
    EXPECT_EQ(bar(id, 1, kDay, 10, 11, 9, 10, 8, 0), 0);  // bar 1, then two unchanged updates
    EXPECT_EQ(lib().value(id, 0), e);
  }
  // The volume of 50 is not taken in: the step still heads for 8, from 7 to 7.5.
  EXPECT_EQ(bar(id, 0, kDay, 10, 11, 9, 10, 50, 0), 0);  // an older bar number: one more step
  EXPECT_EQ(lib().value(id, 0), 7.5);
  // Storing without calculation takes no step, so the output stays at 7.5 although a new bar has
  // arrived.
  EXPECT_EQ(lib().setBarNoCalc(id, 2, kDay, 931, 10, 11, 9, 10, 50, 0), 0);
  EXPECT_EQ(lib().value(id, 0), 7.5);
}

TEST_P(VolumeOscillatorsHost, VolDeltaSumLengthIsClamped) {
  struct Case {
    double sumLength, expected;
  };
  // Each bar adds 1 to the up volume, so the output equals the length in effect. Fractions are cut
  // off (7.9 acts as 7), and NaN, zero and negative lengths act as 1.
  for (const Case& c : {Case{1000, 299}, Case{299.5, 299}, Case{-3, 1}, Case{0, 1}, Case{NAN, 1}, Case{7.9, 7}}) {
    const int id = create("VOLDELTA");
    setParameters(id, {c.sumLength});
    // 310 bars are more than the longest sum of 299, so the window is full in every case.
    for (int number = 1; number <= 310; ++number) bar(id, number, kDay, 10, 11, 9, 10, 1, 0);
    EXPECT_EQ(lib().value(id, 0), c.expected) << c.sumLength;
  }
}

TEST_P(VolumeOscillatorsHost, VdvrsAveragesTheWeightedBalance) {
  using namespace scenarios;
  const int id = create("VDVRS");
  setParameters(id, {1, 2, 2, 1, 1});
  int number = 0;
  for (const VdvrsStep& s : kVdvrsBalance) {
    ++number;
    EXPECT_EQ(bar(id, number, kDay + number, s.close, kVdvrsHigh, kVdvrsLow, s.close, kVdvrsVolume1, kVdvrsVolume2), 0);
    // VDVRS answers its one result for every index tried here, negative ones included, where
    // VOLDELTA and VIXDIFF answer 0.0 past their two outputs.
    for (int index : {0, 1, -1, 9}) EXPECT_EQ(lib().value(id, index), s.result) << number;
  }
}

TEST_P(VolumeOscillatorsHost, VdvrsIsNaNUntilAverageLengthIsSet) {
  const int id = create("VDVRS");
  EXPECT_EQ(lib().value(id, 0), 0.0);
  for (int number = 1; number <= 3; ++number) {
    EXPECT_EQ(bar(id, number, kDay + number, 11, 12, 10, 11.5, 0.25, 0.5), 0);
    EXPECT_TRUE(std::isnan(lib().value(id, 0)));
    EXPECT_TRUE(std::isnan(lib().value(id, 3)));
  }
  // The NaN results of the first three bars do not stick: once parameter 1 is set, the next new
  // bar gives a number.
  lib().setParameter(id, 1, 2);
  bar(id, 4, kDay + 4, 11, 12, 10, 11.5, 0.25, 0.5);
  EXPECT_FALSE(std::isnan(lib().value(id, 0)));
}

TEST_P(VolumeOscillatorsHost, VdvrsRatioSumLengthIsCappedAt299) {
  const int capped = create("VDVRS");
  const int largest = create("VDVRS");
  setParameters(capped, {5, 5, 5, 5, 500});
  setParameters(largest, {5, 5, 5, 5, 299});
  // Only after more than 299 bars could a sum length of 500 reach further back than 299, so the
  // run goes on to 400.
  for (int number = 1; number <= 400; ++number) {
    const double close = 100 + std::fmod(number * 7.3, 11.0);
    for (int id : {capped, largest}) bar(id, number, kDay + number / 7, close, close + 2, close - 3, close, 60, 40);
    ASSERT_EQ(lib().value(capped, 0), lib().value(largest, 0)) << number;
  }
  // Two equal infinities would pass the comparison in the loop, so the last value is also checked
  // to be finite.
  EXPECT_TRUE(std::isfinite(lib().value(largest, 0)));
}

TEST_P(VolumeOscillatorsHost, VixDiffOscillatorAndSignal) {
  const int id = create("VIXDIFF");
  setParameters(id, {1, 1, 2, 2, 2});
  int number = 0;
  for (const scenarios::MidStep& s : scenarios::kVixDiffMidpoint) {
    ++number;
    EXPECT_EQ(midBar(id, number, kDay + number, s.mid, 0), 0);
    EXPECT_EQ(lib().value(id, 0), s.oscillator) << number;
    EXPECT_EQ(lib().value(id, 1), s.signal) << number;
    EXPECT_EQ(lib().value(id, 2), 0.0);
  }
}

TEST_P(VolumeOscillatorsHost, VixDiffIgnoresUpdatesAndOlderBars) {
  const int id = create("VIXDIFF");
  setParameters(id, {1, 1, 2, 2, 2});
  midBar(id, 1, kDay + 1, 10, 5);
  midBar(id, 2, kDay + 2, 20, 5);
  const double oscillator = lib().value(id, 0), signal = lib().value(id, 1);
  // The update carries another date, price and volume, so a recalculation would be likely to move
  // the outputs.
  EXPECT_EQ(midBar(id, 2, kDay + 3, 70, 9), 0);
  EXPECT_EQ(midBar(id, 1, kDay + 1, 5, 9), 0);
  EXPECT_EQ(lib().value(id, 0), oscillator);
  EXPECT_EQ(lib().value(id, 1), signal);
}

TEST_P(VolumeOscillatorsHost, VixDiffIsNaNUntilSmoothingLengthIsSet) {
  const int id = create("VIXDIFF");
  // Index 1, the smoothing length, is left out on purpose; the other four are set, so the NaN can
  // be put down to it.
  for (int index : {0, 2, 3, 4}) lib().setParameter(id, index, 3);
  for (int number = 1; number <= 3; ++number) {
    EXPECT_EQ(midBar(id, number, kDay, 10 + number, 20), 0);
    EXPECT_TRUE(std::isnan(lib().value(id, 0)));
    EXPECT_TRUE(std::isnan(lib().value(id, 1)));
  }
}

// Parameter 3 is brought into 1..19: 0 acts as 1 and 25 as 19, which differ.
TEST_P(VolumeOscillatorsHost, VixDiffStochasticPeriodsAreClamped) {
  const double periods[] = {0, 1, 25, 19};
  int ids[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = create("VIXDIFF");
    setParameters(ids[i], {2, 2, 2, periods[i], 2});
  }
  for (int number = 1; number <= 120; ++number) {
    // A cycle below 13 plus a rise of 0.1 per bar keeps the price moving: bar 1 has mid 50 + 3.7 +
    // 0.1 = 53.8.
    const double mid = 50 + std::fmod(number * 3.7, 13.0) + number / 10.0;
    for (int id : ids) midBar(id, number, kDay + number / 4, mid, 100 + number % 9);
    for (int out : {0, 1}) {
      ASSERT_EQ(lib().value(ids[0], out), lib().value(ids[1], out)) << number;
      ASSERT_EQ(lib().value(ids[2], out), lib().value(ids[3], out)) << number;
    }
  }
  // Without this check the pairs could agree merely because the parameter had no effect; periods 1
  // and 19 must end on different oscillator values.
  EXPECT_NE(lib().value(ids[1], 0), lib().value(ids[3], 0));
}

QVR_INSTANTIATE_FOR_EACH_BUILD(VolumeOscillatorsHost);

}  // namespace
}  // namespace qvr::host
