/*
 * Pins down the ring buffer behind the series, the window statistics computed over it, and the
 * small numeric helpers. Values are pushed oldest first and read back by age, with index 0 the
 * newest, so windows start at the newest entry and run backwards. Slots not yet written count as
 * zeros in a window. Most results are compared exactly, because the order of additions and the
 * handling of NaN and signed zero are part of what callers get.
 */
#include "core/series_buffer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/numeric.h"

namespace qvr {
namespace {

// The last value listed ends up at index 0. With the default capacity most slots stay unwritten
// and read as 0.
SeriesBuffer bufferOf(std::initializer_list<double> oldestFirst, int capacity = 100) {
  SeriesBuffer b(capacity);
  for (double x : oldestFirst) b.push(x);
  return b;
}

TEST(SeriesBuffer, CapacityDefaultsForNonPositiveRequests) {
  EXPECT_EQ(SeriesBuffer(0).capacity(), 100);
  EXPECT_EQ(SeriesBuffer(-4).capacity(), 100);
  EXPECT_EQ(SeriesBuffer().capacity(), 100);
}

TEST(SeriesBuffer, ReadsBackwardsAndWraps) {
  SeriesBuffer b(3);
  EXPECT_EQ(b.at(0), 0.0);  // never written
  // The fourth push overwrites the 1, as the ring holds three values.
  for (double x : {1.0, 2.0, 3.0, 4.0}) b.push(x);
  EXPECT_EQ(b.at(0), 4.0);
  EXPECT_EQ(b.at(1), 3.0);
  EXPECT_EQ(b.at(2), 2.0);
  EXPECT_EQ(b.at(3), b.at(0));  // at(capacity) wraps once onto the newest
  b.setNewest(9.0);
  EXPECT_EQ(b.at(0), 9.0);
  EXPECT_EQ(b.at(1), 3.0);
}

TEST(SeriesBuffer, ReadsOutsideTheRingAnswerZero) {
  SeriesBuffer b = bufferOf({1, 2, 3}, 3);
  // With capacity 3, index 3 would still wrap onto the newest, but 7 lies beyond a single wrap.
  for (int n : {-1, 7, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    EXPECT_EQ(b.at(n), 0.0) << n;
}

TEST(SeriesBuffer, RepeatedPushIsCappedAtCapacity) {
  SeriesBuffer capped(4), plain(4);
  for (double x : {1.0, 2.0}) {
    capped.push(x);
    plain.push(x);
  }
  // The count exceeds the int range and must not be looped over in full; four writes already fill
  // the ring.
  capped.pushRepeated(7.0, int64_t{1} << 40);
  for (int i = 0; i < 9; ++i) plain.push(7.0);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(capped.at(n), plain.at(n));
  // One more push shows that the capped fill left the write position usable: both rings now read
  // 8, 7, 7, 7.
  capped.push(8.0);
  plain.push(8.0);
  for (int n = 0; n < 4; ++n) EXPECT_EQ(capped.at(n), plain.at(n));
}

TEST(WindowStatistics, WorkedExample) {
  const SeriesBuffer b = bufferOf({1, 2, 3, 4});
  EXPECT_EQ(b.average(4), 2.5);
  double mean = 0, dev = 0;
  b.meanAndDeviation(4, mean, dev);
  EXPECT_EQ(mean, 2.5);
  // Divides by the count, not the count less one: (2.25 + 0.25 + 0.25 + 2.25) / 4 = 1.25.
  EXPECT_EQ(dev, std::sqrt(1.25));
  EXPECT_EQ(b.highest(4), 4.0);
  EXPECT_EQ(b.lowest(4), 1.0);
  EXPECT_EQ(b.sum(4), 10.0);
  // The newest value weighs most: (4*4 + 3*3 + 2*2 + 1*1) / 10 = 3.
  EXPECT_EQ(b.weightedAverage(4), 3.0);
  EXPECT_EQ(b.weightedAverage(1), 4.0);
  EXPECT_EQ(b.average(1), 4.0);
}

TEST(WindowStatistics, EmptyAndUnwrittenWindows) {
  const SeriesBuffer b = bufferOf({5, 5});
  EXPECT_EQ(b.average(4), 2.5);  // two never-written zeros in the window
  EXPECT_EQ(b.highest(0), 0.0);
  EXPECT_EQ(b.lowest(0), 0.0);
  EXPECT_EQ(b.sum(0), 0.0);
  EXPECT_EQ(b.sum(-3), 0.0);
  double mean = 1, dev = 1;
  b.meanAndDeviation(0, mean, dev);
  EXPECT_EQ(mean, 0.0);
  EXPECT_EQ(dev, 0.0);
  // Unlike the sum and the extremes, both averages give NaN for an empty window, so a caller that
  // needs a number must pass a length of at least 1.
  EXPECT_TRUE(std::isnan(b.average(0)));
  EXPECT_TRUE(std::isnan(b.weightedAverage(0)));
}

TEST(WindowStatistics, NegativeWindowsAndStrictExtremes) {
  const SeriesBuffer b = bufferOf({-3, -1, -2});
  // A scan that started from 0 instead of an element would wrongly answer 0 here.
  EXPECT_EQ(b.highest(3), -1.0);
  EXPECT_EQ(b.lowest(3), -3.0);
  // A NaN newest element is never replaced: every comparison with it is false.
  const SeriesBuffer withNan = bufferOf({1, 2, std::nan("")});
  EXPECT_TRUE(std::isnan(withNan.highest(3)));
  EXPECT_TRUE(std::isnan(withNan.lowest(3)));
}

TEST(WindowStatistics, SumsRunNewestFirst) {
  // 1e16 + 1 + 1 differs from 1 + 1 + 1e16 in double arithmetic.
  const SeriesBuffer b = bufferOf({1e16, 1, 1});
  // Newest first gives 1e16 + 2; oldest first, each 1 would be lost to rounding and the sum would
  // stay 1e16.
  EXPECT_EQ(b.sum(3), ((0.0 + 1.0) + 1.0) + 1e16);
}

TEST(Clamps, BringValuesIntoRange) {
  EXPECT_EQ(clamp(5.0, 1.0, 3.0), 3.0);
  EXPECT_EQ(clamp(0.5, 1.0, 3.0), 1.0);
  EXPECT_TRUE(std::isnan(clamp(std::nan(""), 1.0, 3.0)));
  EXPECT_EQ(clampInt(-7, 1, 299), 1);
  EXPECT_EQ(clampInt(12, 1, 10), 10);
}

TEST(Clamps, TruncationHasAnIntFormOrIsTheLowestInt) {
  struct Case {
    double in;
    int out;
  } cases[] = {{12.9, 12},
               {2.9, 2},
               {-2.9, -2},
               {2147483647.9, 2147483647},
               {-2147483648.9, -2147483647 - 1},
               {2147483648.0, INT_MIN},
               {-2147483649.0, INT_MIN},
               {1e300, INT_MIN},
               {std::numeric_limits<double>::infinity(), INT_MIN},
               {-std::numeric_limits<double>::infinity(), INT_MIN},
               {std::nan(""), INT_MIN}};
  for (const Case& c : cases) EXPECT_EQ(truncateToInt(c.in), c.out) << c.in;
  EXPECT_EQ(clampInt(truncateToInt(12.9), 1, 10), 10);
  // NaN truncates to the lowest int and so clamps to the lower bound 1; a huge positive value such
  // as 1e300 takes the same route.
  EXPECT_EQ(clampInt(truncateToInt(std::nan("")), 1, 10), 1);
}

// Signed zeros, NaNs of either sign and payload, and infinities on both sides,
// bit for bit.
TEST(Numeric, FirstIfGreaterIsTheWrittenSelection) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0, -0.0, 1.5, -1.5, 5e-324, inf, -inf, std::nan("1"), -std::nan("2")};
  for (double a : values)
    for (double b : values) {
      const double written = a > b ? a : b;
      // Compared as bits because == treats 0.0 and -0.0 as equal and NaN as unequal to itself.
      // When neither is greater, or one is NaN, b is the result.
      EXPECT_EQ(std::bit_cast<uint64_t>(firstIfGreater(a, b)), std::bit_cast<uint64_t>(written)) << a << ", " << b;
    }
}

TEST(Numeric, RoundToFloatMatchesTheHardwareConversionInRange) {
  for (double x : {0.1, 1.0 / 3.0, -2.5e-40, 1e38, -3.4028234e38, 123456789.123})
    EXPECT_EQ(roundToFloat(x), static_cast<double>(static_cast<float>(x))) << x;
  // Beyond the float range the cast used above is undefined in C++, so the expected infinities are
  // written out.
  EXPECT_EQ(roundToFloat(1e300), std::numeric_limits<double>::infinity());
  EXPECT_EQ(roundToFloat(-1e300), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(roundToFloat(3.4028235e38), static_cast<double>(FLT_MAX));
  EXPECT_TRUE(std::isnan(roundToFloat(std::nan(""))));
}

}  // namespace
}  // namespace qvr
