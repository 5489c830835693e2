#include "components/pivot_levels.h"

#include <gtest/gtest.h>

#include "support/bits.h"

namespace qvr {
namespace {

using testing::bits;

// Each level is evaluated left to right as written. These inputs make every
// regrouped form (P - 2(H - L), P + (H - L), L + (H + C), ...) land on other
// bits, so a rewritten expression shows up here.
TEST(PivotLevels, EveryLevelIsEvaluatedLeftToRight) {
  const double H = 109.63, L = 9.86, C = 9.37, O = 17.31;
  PivotLevels levels;
  levels.compute(H, L, C, O);

  const double P = (L + H + C) / 3;
  struct Case {
    int index;
    double asWritten;
    double regrouped;
  };
  const Case cases[] = {
      {0, P - H + L - H + L, P - 2 * (H - L)}, {1, P - H + L, P - (H - L)}, {3, P, (L + (H + C)) / 3},
      {6, (L + H + O) / 3, (L + (H + O)) / 3}, {8, P + H - L, P + (H - L)}, {9, P + H - L + H - L, P + 2 * (H - L)},
  };
  for (const Case& c : cases) {
    ASSERT_NE(bits(c.asWritten), bits(c.regrouped)) << "level " << c.index << " cannot tell the orders apart";
    EXPECT_EQ(bits(levels.values[c.index]), bits(c.asWritten)) << "level " << c.index;
  }
  EXPECT_EQ(levels.values[2], P + P - H);
  EXPECT_EQ(levels.values[4], O);
  EXPECT_EQ(levels.values[5], C);
  EXPECT_EQ(levels.values[7], P + P - L);
}

}  // namespace
}  // namespace qvr
