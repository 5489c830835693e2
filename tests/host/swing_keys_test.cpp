// FLOATPCL, SWINGPCL and WALLIND through the seven functions of each built library.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "library.h"

namespace {

const char* const kBuilds[] = {"full", "single-box", "standard", "early"};

const QvrLibrary& library(const std::string& build) {
  static std::array<QvrLibrary, 4> libs;
  static std::array<bool, 4> loaded{};
  size_t i = 0;
  while (i < 3 && build != kBuilds[i]) ++i;
  if (!loaded[i]) {
    std::string error;
    if (!loadQvrLibrary(std::string(QVR_BUILD_TREE) + "/" + libraryFileName(build), libs[i], error))
      ADD_FAILURE() << error;
    loaded[i] = true;
  }
  return libs[i];
}

struct Bar {
  double open, high, low, close;
};

std::vector<Bar> walk(int count) {
  std::mt19937 rng(77);
  std::normal_distribution<double> move(0, 0.7);
  std::vector<Bar> bars;
  double level = 100;
  for (int i = 0; i < count; ++i) {
    const double open = level;
    level += move(rng);
    bars.push_back({open, std::max(open, level) + 0.3, std::min(open, level) - 0.3, level});
  }
  return bars;
}

// Outputs 0..9 after every bar, each bar fed once and then updated once.
std::vector<double> pivotTrace(const QvrLibrary& lib, const char* key, const std::vector<Bar>& bars) {
  const int id = lib.init("test", key, "SYM");
  EXPECT_GE(id, 35) << key;
  EXPECT_EQ(lib.setParameter(id, 0, 6.9), 1);
  std::vector<double> trace;
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ(lib.setBar(id, n, 20240101, 930, b.open + 2, b.high + 9, b.low - 9, b.close - 2, 10, 5), 0);
    EXPECT_EQ(lib.setBar(id, n, 20240101, 930, b.open, b.high, b.low, b.close, 10, 5), 0);
    for (int k = 0; k < 10; ++k) trace.push_back(lib.value(id, k));
  }
  EXPECT_EQ(lib.value(id, 10), 0.0);
  EXPECT_EQ(lib.value(id, -1), 0.0);
  return trace;
}

class SwingKeys : public testing::TestWithParam<const char*> {};

TEST_P(SwingKeys, SwingPclWithOneSegmentTracesFloatPcl) {
  const QvrLibrary& lib = library(GetParam());
  ASSERT_NE(lib.init, nullptr);
  const std::vector<Bar> bars = walk(2000);
  const std::vector<double> floating = pivotTrace(lib, "FLOATPCL", bars);
  const std::vector<double> swing = pivotTrace(lib, "SWINGPCL", bars);
  ASSERT_EQ(floating, swing);
  EXPECT_NE(floating.back(), 0.0);

  // The same values in every build.
  static std::vector<double> first;
  if (first.empty()) first = floating;
  EXPECT_EQ(floating, first);
}

TEST_P(SwingKeys, WallIndShowsATightWall) {
  const QvrLibrary& lib = library(GetParam());
  ASSERT_NE(lib.init, nullptr);
  const int id = lib.init("test", "WALLIND", nullptr);
  ASSERT_GE(id, 35);
  lib.setBar(id, 1, 1, 0, 50, 50.2, 49.8, 50, 0, 0);
  EXPECT_EQ(lib.value(id, 0), 0.0);
  lib.setBar(id, 2, 2, 0, 50.1, 50.3, 49.9, 50, 0, 0);
  EXPECT_EQ(lib.value(id, 0), 50.0);
  EXPECT_EQ(lib.value(id, 1), 50.1);
  EXPECT_NEAR(lib.value(id, 2), 16.0 / 9.0, 1e-12);
  EXPECT_EQ(lib.value(id, 3), 0.0);

  // A limit below the score hides the next wall.
  EXPECT_EQ(lib.setParameter(id, 3, 1.0), 1);
  lib.setBar(id, 3, 3, 0, 50.1, 50.3, 49.9, 50, 0, 0);
  EXPECT_EQ(lib.value(id, 0), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Builds, SwingKeys, testing::ValuesIn(kBuilds),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
