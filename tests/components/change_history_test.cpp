/*
 * Checks that stored doubles come back unchanged and in order, and that the history can be used
 * again after release.
 */
#include "components/change_history.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qvr {
namespace {

TEST(ChangeHistory, KeepsEveryEntryInOrder) {
  ChangeHistory h;
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(h.push(i * 0.5 - 7));
  ASSERT_EQ(h.size(), 10000u);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(h[static_cast<size_t>(i)], i * 0.5 - 7);
}

TEST(ChangeHistory, KeepsSignedZeroAndNaN) {
  ChangeHistory h;
  h.push(-0.0);
  h.push(std::numeric_limits<double>::quiet_NaN());
  // Plain comparison would not do: -0.0 equals 0.0, and NaN does not equal itself.
  EXPECT_TRUE(std::signbit(h[0]));
  EXPECT_TRUE(std::isnan(h[1]));
}

TEST(ChangeHistory, ReleaseEmptiesIt) {
  ChangeHistory h;
  h.push(1);
  h.push(2);
  h.release();
  EXPECT_EQ(h.size(), 0u);
  EXPECT_TRUE(h.push(5));
  EXPECT_EQ(h[0], 5);
}

}  // namespace
}  // namespace qvr
