// FLOATPCL, SWINGPCL and WALLIND through the seven entry points of each build.
#include <vector>

#include "host_library.h"

namespace qvr::host {
namespace {

// Outputs 0..9 after every bar; each bar is first fed with other prices and then
// updated to its own, so that only calculations of new bars may count.
std::vector<double> pivotTrace(const QvrLibrary& lib, const char* key, const std::vector<HostBar>& bars) {
  const int id = lib.init("host", key, "SYM");
  EXPECT_GE(id, 35) << key;
  EXPECT_EQ(lib.setParameter(id, 0, 6.9), 1);
  std::vector<double> trace;
  for (const HostBar& b : bars) {
    HostBar other = b;
    other.open += 2;
    other.high += 9;
    other.low -= 9;
    other.close -= 2;
    EXPECT_EQ(feed(lib, id, other), 0);
    EXPECT_EQ(feed(lib, id, b), 0);
    for (int k = 0; k < 10; ++k) trace.push_back(lib.value(id, k));
  }
  EXPECT_EQ(lib.value(id, 10), 0.0);
  EXPECT_EQ(lib.value(id, -1), 0.0);
  return trace;
}

class SwingKeysHost : public EachBuild {};

TEST_P(SwingKeysHost, SwingPclWithOneSegmentTracesFloatPcl) {
  const std::vector<HostBar> bars = randomWalkBars(2000, 77);
  const std::vector<double> floating = pivotTrace(lib(), "FLOATPCL", bars);
  const std::vector<double> swing = pivotTrace(lib(), "SWINGPCL", bars);
  ASSERT_EQ(floating, swing);
  EXPECT_NE(floating.back(), 0.0);

  // The same values in every build.
  static std::vector<double> first;
  if (first.empty()) first = floating;
  EXPECT_EQ(floating, first);
}

TEST_P(SwingKeysHost, WallIndShowsATightWall) {
  const int id = lib().init("host", "WALLIND", nullptr);
  ASSERT_GE(id, 35);
  lib().setBar(id, 1, 1, 0, 50, 50.2, 49.8, 50, 0, 0);
  EXPECT_EQ(lib().value(id, 0), 0.0);  // the first wall is built on zeros: hidden
  lib().setBar(id, 2, 2, 0, 50.1, 50.3, 49.9, 50, 0, 0);
  EXPECT_EQ(lib().value(id, 0), 50.0);
  EXPECT_EQ(lib().value(id, 1), 50.1);
  EXPECT_NEAR(lib().value(id, 2), 16.0 / 9.0, 1e-12);
  EXPECT_EQ(lib().value(id, 3), 0.0);

  // A limit below the next score hides the next wall.
  EXPECT_EQ(lib().setParameter(id, 3, 1.0), 1);
  lib().setBar(id, 3, 3, 0, 50.1, 50.3, 49.9, 50, 0, 0);
  EXPECT_EQ(lib().value(id, 0), 0.0);
}

QVR_INSTANTIATE_FOR_EACH_BUILD(SwingKeysHost);

}  // namespace
}  // namespace qvr::host
