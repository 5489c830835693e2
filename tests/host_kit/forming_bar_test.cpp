/*
 * Checks formingBar(bar, call, calls), which shows a finished bar as it would look part way
 * through its life. The close moves in equal steps from open to close, the volumes grow in
 * proportion, and the high and low cover only the path so far. The last call has to return the
 * finished bar exactly, with its real high and low.
 */
#include "forming_bar.h"

#include <gtest/gtest.h>

namespace {

HostBar bar(double open, double high, double low, double close) {
  HostBar b;
  b.bar = 12;
  b.date = 20240102;
  b.time = 1030;
  b.open = open;
  b.high = high;
  b.low = low;
  b.close = close;
  b.volume1 = 300;
  b.volume2 = 90;
  return b;
}

// Compares with EXPECT_EQ, not a tolerance, so even a rounding error in the last digit fails.
void expectSameBar(const HostBar& a, const HostBar& b) {
  EXPECT_EQ(a.bar, b.bar);
  EXPECT_EQ(a.date, b.date);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.open, b.open);
  EXPECT_EQ(a.high, b.high);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.close, b.close);
  EXPECT_EQ(a.volume1, b.volume1);
  EXPECT_EQ(a.volume2, b.volume2);
}

TEST(FormingBar, LastCallIsTheBarItself) {
  // 0.1 steps do not add up exactly; the last call must not depend on that.
  const HostBar b = bar(0.1, 0.75, 0.05, 0.7);
  for (int calls : {1, 2, 3, 7, 10}) expectSameBar(formingBar(b, calls, calls), b);
}

TEST(FormingBar, RisingBarWidensUpwardFromTheOpen) {
  // The close covers 4 points in 4 calls, so call 1 gives 10 + 4 * 1/4 = 11 and call 3 gives 13.
  // The bar's own high of 15 and low of 9 do not show yet. Volumes scale alike: 300 * 1/4 = 75 and
  // 90 * 1/4 = 22.5.
  const HostBar b = bar(10, 15, 9, 14);
  const HostBar first = formingBar(b, 1, 4);
  EXPECT_EQ(first.bar, 12);
  EXPECT_EQ(first.date, 20240102);
  EXPECT_EQ(first.time, 1030);
  EXPECT_EQ(first.open, 10);
  EXPECT_EQ(first.close, 11);
  EXPECT_EQ(first.high, 11);
  EXPECT_EQ(first.low, 10);
  EXPECT_EQ(first.volume1, 75);
  EXPECT_EQ(first.volume2, 22.5);
  const HostBar third = formingBar(b, 3, 4);
  EXPECT_EQ(third.close, 13);
  EXPECT_EQ(third.high, 13);
  EXPECT_EQ(third.low, 10);
  EXPECT_EQ(third.volume1, 225);
}

TEST(FormingBar, FallingBarWidensDownward) {
  // Half way from 20 to 16 is 18; the high stays at the open, not at the bar's 21.
  const HostBar f = formingBar(bar(20, 21, 15, 16), 1, 2);
  EXPECT_EQ(f.close, 18);
  EXPECT_EQ(f.high, 20);
  EXPECT_EQ(f.low, 18);
}

TEST(FormingBar, RangeNeverNarrowsAcrossCalls) {
  const HostBar b = bar(50, 58, 41, 43.25);
  const int calls = 9;
  HostBar previous = formingBar(b, 1, calls);
  // The loop includes the last call, where the range jumps to the bar's full 58 and 41; that jump
  // too may only widen it.
  for (int i = 2; i <= calls; ++i) {
    const HostBar f = formingBar(b, i, calls);
    EXPECT_GE(f.high, previous.high) << i;
    EXPECT_LE(f.low, previous.low) << i;
    EXPECT_GE(f.volume1, previous.volume1) << i;
    EXPECT_LE(f.low, f.close);
    EXPECT_GE(f.high, f.close);
    previous = f;
  }
}

}  // namespace
