// STATICPCL through the seven entry points: the worked example and the bar-feed rules it shows.
#include "host_library.h"

namespace qvr::host {
namespace {

class StaticPclHost : public EachBuild {
 protected:
  int id = 0;
  void SetUp() override {
    id = lib().init("host", "STATICPCL", "SYM");
    ASSERT_GE(id, 35);
  }
  void bar(int n, int date, double open, double high, double low, double close, bool calc = true) {
    (calc ? lib().setBar : lib().setBarNoCalc)(id, n, date, 930 + n, open, high, low, close, 100, 50);
  }
  double level(int i) const { return lib().value(id, i); }
};

TEST_P(StaticPclHost, WorkedExample) {
  for (int i = 0; i < 10; ++i) EXPECT_EQ(level(i), 0.0) << i;
  // Nothing was stored before the first bar, so it starts a day and publishes
  // levels from the start values (high 0, low 1e20) that carry no meaning.
  bar(1, 20200101, 9.5, 10, 9, 9.5);
  EXPECT_EQ(level(3), (1e20 + 0.0 + 0.0) / 3);
  bar(2, 20200101, 9.5, 12, 8, 11);
  bar(3, 20200101, 11, 11, 9.5, 11.5);
  bar(4, 20200102, 11, 11.2, 10.8, 11.1);
  const double P = (8.0 + 12.0 + 11.5) / 3;
  EXPECT_EQ(level(3), P);
  EXPECT_EQ(level(3), 10.5);
  EXPECT_EQ(level(0), 2.5);
  EXPECT_EQ(level(1), 6.5);
  EXPECT_EQ(level(2), 9.0);
  EXPECT_EQ(level(4), 11.0);
  EXPECT_EQ(level(5), 11.5);
  EXPECT_EQ(level(6), (8.0 + 12.0 + 11.0) / 3);
  EXPECT_EQ(level(7), 13.0);
  EXPECT_EQ(level(8), 14.5);
  EXPECT_EQ(level(9), 18.5);
  EXPECT_EQ(level(10), -1.0);
  EXPECT_EQ(level(-1), -1.0);
}

TEST_P(StaticPclHost, TheDayRangeRestartsFromTheFirstBarOfTheDay) {
  bar(1, 20200101, 10, 20, 5, 10);
  bar(2, 20200102, 10, 11, 9, 10.5);  // publishes day 1 (built on the start values), restarts
  bar(3, 20200102, 10.5, 12, 9.5, 11);
  bar(4, 20200103, 11, 11, 11, 11);
  EXPECT_EQ(level(3), (9.0 + 12.0 + 11.0) / 3);  // day 2 only: H 12, L 9, C 11
}

TEST_P(StaticPclHost, OnlyTheFirstFeedOfABarEntersTheRange) {
  bar(1, 20200101, 10, 10, 10, 10);
  bar(2, 20200102, 10, 11, 9, 10);
  bar(2, 20200102, 10, 50, 1, 10);         // update with a wider range: ignored by the range
  bar(3, 20200102, 10, 30, 2, 10, false);  // stored without calculation: never in the range
  bar(4, 20200102, 10, 10.5, 9.5, 10);
  bar(3, 20200102, 10, 99, 0.1, 10);  // an older bar number: nothing stored
  bar(5, 20200103, 10, 10, 10, 10);
  EXPECT_EQ(level(3), (9.0 + 11.0 + 10.0) / 3);
  EXPECT_EQ(level(8), level(3) + 11.0 - 9.0);
}

TEST_P(StaticPclHost, SkippedBarNumbersAreCopiesOfTheNewBar) {
  bar(1, 20200101, 10, 11, 9, 10);
  bar(2, 20200102, 10, 12, 8, 10.5);
  bar(6, 20200103, 7, 7.5, 6.5, 7);  // bars 3..5 are copies of bar 6, so its date is already there
  EXPECT_EQ(level(4), 10.0);         // the levels still come from the 20200102 change
  bar(7, 20200103, 7, 7.2, 6.9, 7.1);
  bar(8, 20200104, 7, 7, 7, 7);
  EXPECT_EQ(level(5), 7.1);
  // Bar 6 shared the date of its copies, so it joined the running day: L 6.5 and H 12.
  EXPECT_EQ(level(3), (6.5 + 12.0 + 7.1) / 3);
}

QVR_INSTANTIATE_FOR_EACH_BUILD(StaticPclHost);

}  // namespace
}  // namespace qvr::host
