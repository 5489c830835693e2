// A profile's summary against a plain recomputation over hand-made profiles:
// NaNs among the buckets, ties of the largest, signed zeros, zone boundaries
// missing on a side, at the ends and at the fullest bucket.
#include "profile_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace qvr::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Case {
  std::string name;
  std::vector<double> buckets, marks;
  double low = 10, high = 30;
};

// The summary walked the plain way: the first NaN bucket, else the first of the largest; the nearest
// boundaries searched outwards from it.
std::vector<double> plainSummary(const Case& c) {
  const auto n = static_cast<int64_t>(c.buckets.size());
  if (std::all_of(c.buckets.begin(), c.buckets.end(), [](double v) { return std::isnan(v); }))
    return std::vector<double>(QVR_ENGINE_SUMMARY_ROWS, kNaN);
  const auto nan = std::find_if(c.buckets.begin(), c.buckets.end(), [](double v) { return std::isnan(v); });
  const int64_t peak =
      (nan != c.buckets.end() ? nan : std::max_element(c.buckets.begin(), c.buckets.end())) - c.buckets.begin();
  const double step = (c.high - c.low) / static_cast<double>(n);
  const auto edge = [&](int64_t j) { return c.low + static_cast<double>(j) * step; };
  double below = c.low, above = c.high;
  for (int64_t j = peak; j >= 0; --j) {
    if (c.marks[j] == 1) {
      below = edge(j);
      break;
    }
  }
  for (int64_t j = peak; j < n; ++j) {
    if (c.marks[j] == 1) {
      above = edge(j);
      break;
    }
  }
  return {edge(peak), static_cast<double>(std::count(c.marks.begin(), c.marks.end(), 2.0)), below, above};
}

// The summary of c as the engine makes it, out of rows of stride 3.
std::vector<double> engineSummary(const Case& c) {
  constexpr int64_t kStride = 3;
  std::vector<double> out(QVR_ENGINE_SUMMARY_ROWS * kStride, -7.0);
  summarise(static_cast<int32_t>(c.buckets.size()), c.low, c.high, c.buckets.data(), c.marks.data(), out.data(),
            kStride);
  std::vector<double> rows;
  for (int k = 0; k < QVR_ENGINE_SUMMARY_ROWS; ++k) rows.push_back(out[k * kStride]);
  for (size_t i = 0; i < out.size(); ++i) {
    if (i % kStride != 0) EXPECT_EQ(out[i], -7.0) << "a slot between the rows written";
  }
  return rows;
}

std::vector<uint64_t> bits(const std::vector<double>& values) {
  std::vector<uint64_t> b;
  for (const double v : values) b.push_back(std::bit_cast<uint64_t>(v));
  return b;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"a NaN after the largest", {1, 5, kNaN, 7, kNaN}, {0, 1, 0, 1, 1}},
      {"a NaN first", {kNaN, 3, 9}, {1, 0, 1}},
      {"every bucket NaN", {kNaN, kNaN, kNaN}, {1, 2, 1}},
      {"a tie of the largest", {2, 9, 9, 1}, {0, 0, 1, 0}},
      {"a tie across the boundary", {9, 0, 9}, {0, 1, 0}},
      {"signed zeros tie", {-0.0, 0.0, 0.0}, {0, 0, 1}, -2, 2},
      {"every bucket minus infinity", {-kInf, -kInf}, {1, 1}},
      {"no boundary below", {0, 0, 5, 1}, {0, 0, 0, 1}},
      {"no boundary above", {0, 1, 5, 1}, {1, 0, 0, 2}},
      {"no boundary at all", {3, 4, 1}, {2, 0, 2}},
      {"boundaries at both ends", {1, 8, 2, 3}, {1, 2, 0, 1}},
      {"a boundary at the fullest bucket", {1, 8, 2}, {1, 1, 1}},
      {"marks NaN, signed and fractional", {4, 1, 6}, {kNaN, -1, 1.5}},
      {"marks near 1 and 2, and signed zeros", {4, 1, 6, 2}, {std::nextafter(1.0, 2.0), -0.0, -2, 0.0}},
      {"marks at the bits beside 2", {4, 7, 6, 2}, {std::nextafter(2.0, 0.0), 2, std::nextafter(2.0, 3.0), 1}},
      {"one bucket", {5}, {1}},
      {"one bucket, no boundary", {5}, {2}},
      {"the window low NaN", {1, 3, 2}, {1, 0, 1}, kNaN, 30},
      {"the window high NaN", {1, 3, 2}, {0, 0, 0}, 10, kNaN},
      {"a window of no width", {1, 3, 2}, {1, 0, 1}, 20, 20},
      {"an inverted window", {1, 3, 2}, {1, 2, 1}, 30, 10},
      {"an infinite window", {1, 3, 2}, {1, 0, 1}, -kInf, kInf},
  };
  return all;
}

TEST(ProfileSummary, EqualsThePlainWalk) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bits(engineSummary(c)), bits(plainSummary(c)));
  }
}

// Values drawn from those where the walks could part: NaNs of both signs,
// infinities, zeros of both signs, the marks and their neighbours, ties.
std::vector<double> drawn(uint64_t& state, size_t n) {
  static const double kValues[] = {
      kNaN,   -kNaN, kInf, -kInf, 0.0, -0.0, 1.0, 2.0, 0.5, std::nextafter(1.0, 2.0), std::nextafter(2.0, 1.0),
      1e-310, -3.0};
  std::vector<double> v(n);
  for (double& x : v) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Mostly the few values of the first half, so that ties and runs are common.
    const uint64_t r = state >> 33;
    x = kValues[(r & 7) < 6 ? (r >> 3) % 7 : (r >> 3) % std::size(kValues)];
  }
  return v;
}

// Each walk, in each form this processor has, against the straightforward one
// on random profiles of every length up to 21 and from every position.
TEST(ProfileSummary, StepsEqualTheStraightforwardWalks) {
  std::vector<std::pair<const char*, const SummarySteps*>> forms = {{"plain", &kPlainSummarySteps}};
  if (const SummarySteps* wide = wideSummarySteps())
    forms.emplace_back("wide", wide);
  else
    std::printf("this processor has no AVX2: only the plain walks are tested\n");
  uint64_t state = 29;
  for (int trial = 0; trial < 4000; ++trial) {
    const auto n = static_cast<int32_t>(1 + trial % 21);
    const std::vector<double> v = drawn(state, static_cast<size_t>(n));
    const auto isNan = [](double x) { return std::isnan(x); };
    const auto nan = std::find_if(v.begin(), v.end(), isNan);
    const bool allNan = std::all_of(v.begin(), v.end(), isNan);
    const auto fullest = allNan ? -1 : (nan != v.end() ? nan : std::max_element(v.begin(), v.end())) - v.begin();
    for (const auto& [name, steps] : forms) {
      const SummarySteps& f = *steps;
      SCOPED_TRACE(std::string(name) + " trial " + std::to_string(trial));
      EXPECT_EQ(f.fullest(v.data(), n), fullest);
      for (const double x : {1.0, 2.0}) {
        EXPECT_EQ(f.countOf(v.data(), n, x), std::count(v.begin(), v.end(), x));
        for (int32_t at = 0; at < n; ++at) {
          EXPECT_EQ(f.firstFrom(v.data(), at, n, x), std::find(v.begin() + at, v.end(), x) - v.begin()) << at;
          const auto last = std::find(v.rbegin() + (n - 1 - at), v.rend(), x);
          EXPECT_EQ(f.lastUpTo(v.data(), at, x), last == v.rend() ? -1 : v.rend() - last - 1) << at;
        }
      }
    }
    Case c{"random", v, drawn(state, static_cast<size_t>(n))};
    EXPECT_EQ(bits(engineSummary(c)), bits(plainSummary(c))) << trial;
  }
}

TEST(ProfileSummary, SoundProfilesNameTheirOutputsWithinInt32) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  EXPECT_TRUE(soundProfile({1, kMost, kMost, -1, kMost}, 0));
  EXPECT_TRUE(soundProfile({199, 100, 500, 0, 1}, 12));
  EXPECT_FALSE(soundProfile({0, 100, 500, 0, 1}, 0));
  EXPECT_FALSE(soundProfile({-3, 100, 500, 0, 1}, 0));
  EXPECT_FALSE(soundProfile({2, kMost, 500, 0, 1}, 0));
  EXPECT_FALSE(soundProfile({2, 100, kMost, 0, 1}, 0));
  EXPECT_TRUE(soundProfile({(kMost - 2) / 2, 0, 0, 0, 1}, 0));
  EXPECT_FALSE(soundProfile({(kMost - 2) / 2, 0, 0, 0, 1}, 2));
}

}  // namespace
}  // namespace qvr::engine
