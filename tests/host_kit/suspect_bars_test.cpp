/*
 * Checks SuspectBars, which looks at bars one at a time and warns of implausible ones. check()
 * returns the text of the first kind of problem it finds in a bar, or null, while report() later
 * writes one line for each kind that occurred. The object carries state between calls: the
 * previous row's date and time, the newest bar number, and a count and first place for each kind.
 * Bars must therefore be passed in file order, and each test or case starts with a fresh object.
 */
#include "suspect_bars.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

HostBar bar(double open, double high, double low, double close, double volume1 = 1, double volume2 = 1,
            int date = 20240102, int time = 930) {
  HostBar b;
  b.date = date;
  b.time = time;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume1 = volume1;
  b.volume2 = volume2;
  return b;
}

// name becomes the suffix of the generated test name, so it must be unique and hold only
// characters valid in an identifier.
struct SuspectCase {
  const char* name;
  HostBar bar;
  const char* kind;  // null: nothing suspect
};

class OneBar : public ::testing::TestWithParam<SuspectCase> {};

// Each bar follows a sound bar of 20240102 930.
TEST_P(OneBar, IsJudgedByItsOwnNumbersAndThePreviousTime) {
  SuspectBars s;
  // Sets the previous date and time that the case's bar is compared with.
  ASSERT_EQ(s.check(bar(10, 11, 9, 10), "f:2"), nullptr);
  const char* kind = s.check(GetParam().bar, "f:3");
  // A null kind needs its own branch because EXPECT_STREQ compares text, while here the pointer
  // itself must be null.
  if (GetParam().kind == nullptr)
    EXPECT_EQ(kind, nullptr) << kind;
  else
    EXPECT_STREQ(kind, GetParam().kind);
}

const char kNotFinite[] = "NaN or infinite prices or volumes";
const char kHighBelowLow[] = "a high below the low";
const char kRange[] = "an open or close outside the high-low range";
const char kNegative[] = "negative volumes";
const char kEarlier[] = "a date and time earlier than the previous row's";

// The near misses fix the limits: an open or close equal to the high or low is fine, -0.0 is not
// negative, and a repeated time is not earlier. The date outranks the time, so 20240103 at 0
// follows 20240102 at 930. HighBelowLow also has its open outside the range, and
// FirstKindOfSeveral breaks several rules at once, so these two fix which kind is returned first.
INSTANTIATE_TEST_SUITE_P(
    Bars, OneBar,
    ::testing::Values(SuspectCase{"Sound", bar(10, 11, 9, 10), nullptr},
                      SuspectCase{"AllEqual", bar(5, 5, 5, 5, 0, 0), nullptr},
                      SuspectCase{"OpenAndCloseAtTheEnds", bar(9, 11, 9, 11), nullptr},
                      SuspectCase{"MinusZeroVolume", bar(10, 11, 9, 10, -0.0, 0), nullptr},
                      SuspectCase{"SameTime", bar(10, 11, 9, 10, 1, 1, 20240102, 930), nullptr},
                      SuspectCase{"NextDayEarlierTime", bar(10, 11, 9, 10, 1, 1, 20240103, 0), nullptr},
                      SuspectCase{"NaNClose", bar(10, 11, 9, kNaN), kNotFinite},
                      SuspectCase{"InfiniteHigh", bar(10, kInf, 9, 10), kNotFinite},
                      SuspectCase{"NaNVolume2", bar(10, 11, 9, 10, 1, kNaN), kNotFinite},
                      SuspectCase{"MinusInfiniteVolume1", bar(10, 11, 9, 10, -kInf), kNotFinite},
                      SuspectCase{"HighBelowLow", bar(10, 9, 11, 10), kHighBelowLow},
                      SuspectCase{"OpenAboveHigh", bar(12, 11, 9, 10), kRange},
                      SuspectCase{"OpenBelowLow", bar(8, 11, 9, 10), kRange},
                      SuspectCase{"CloseAboveHigh", bar(10, 11, 9, 11.5), kRange},
                      SuspectCase{"CloseBelowLow", bar(10, 11, 9, 8.5), kRange},
                      SuspectCase{"NegativeVolume1", bar(10, 11, 9, 10, -1), kNegative},
                      SuspectCase{"NegativeVolume2", bar(10, 11, 9, 10, 1, -1e-300), kNegative},
                      SuspectCase{"EarlierTime", bar(10, 11, 9, 10, 1, 1, 20240102, 929), kEarlier},
                      SuspectCase{"EarlierDate", bar(10, 11, 9, 10, 1, 1, 20240101, 2359), kEarlier},
                      SuspectCase{"FirstKindOfSeveral", bar(kNaN, 9, 11, 10, -1, 1, 20240101), kNotFinite}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SuspectBars, ReportsEachKindOnceWithItsFirstPlaceAndCount) {
  SuspectBars s;
  // Every kind a row shows is counted, though check() returns only one. The second bar counts as
  // not finite and as earlier (930 after 931). The infinite close of the last bar also lies above
  // its high, which makes the second row outside the range; a NaN close does not count there,
  // since comparisons with NaN are false.
  const std::vector<HostBar> bars = {
      bar(10, 11, 9, 10, 1, 1, 20240102, 931),   bar(10, 11, 9, kNaN, 1, 1, 20240102, 930),
      bar(10, 9, 11, 10, -1, 1, 20240102, 932),  bar(10, 11, 9, 10, 1, -2, 20240102, 933),
      bar(10, 11, 9, kInf, 1, 1, 20240102, 934),
  };
  for (size_t i = 0; i < bars.size(); ++i) s.check(bars[i], "bars.csv:" + std::to_string(i + 2));
  std::ostringstream out;
  s.report(out, "qvr-replay: ");
  EXPECT_EQ(out.str(),
            "qvr-replay: warning: 2 rows with NaN or infinite prices or volumes, the first at bars.csv:3\n"
            "qvr-replay: warning: 1 row with a high below the low, the first at bars.csv:4\n"
            "qvr-replay: warning: 2 rows with an open or close outside the high-low range, the first at bars.csv:4\n"
            "qvr-replay: warning: 2 rows with negative volumes, the first at bars.csv:4\n"
            "qvr-replay: warning: 1 row with a date and time earlier than the previous row's, the first at "
            "bars.csv:3\n");
  std::ostringstream none;
  SuspectBars().report(none, "");
  EXPECT_EQ(none.str(), "");
}

// The feed drops a bar number below its newest one (0 before the first bar);
// the same number again updates the newest bar, a jump ahead starts a new one.
TEST(SuspectBars, BarNumbersTheFeedDrops) {
  // In 5, 3, 5, 4, 9, 6 the dropped 3 does not lower the newest number: the next 5 is still an
  // update, 4 is dropped against 5, and 6 against 9.
  const struct {
    std::vector<int> numbers;
    std::vector<bool> dropped;
  } cases[] = {
      {{1, 2, 3}, {false, false, false}},          {{0, 0, 1}, {false, false, false}},
      {{-5, -4, 1}, {true, true, false}},          {{5, 3, 5, 4, 9, 6}, {false, true, false, true, false, true}},
      {{2, 2, 2, 1}, {false, false, false, true}},
  };
  for (const auto& c : cases) {
    SuspectBars s;
    for (size_t i = 0; i < c.numbers.size(); ++i) {
      // All bars share the same sound prices and time, so only the number can make one suspect.
      HostBar b = bar(10, 11, 9, 10);
      b.bar = c.numbers[i];
      const char* kind = s.check(b, "f:" + std::to_string(i + 2));
      EXPECT_EQ(kind != nullptr, c.dropped[i]) << "bar " << i << " of " << ::testing::PrintToString(c.numbers);
      if (kind != nullptr) EXPECT_STREQ(kind, "a bar number that neither starts a new bar nor updates the newest one");
    }
  }
}

}  // namespace
