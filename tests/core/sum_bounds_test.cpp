// Bounds on a sum of values that are 0 or above: the sum added one value after
// another, newest first or oldest first, lies within them for every window, and
// they are narrow enough on RSI-like values to settle a comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "core/numeric.h"
#include "core/series_buffer.h"
#include "support/bars.h"
#include "support/plain_window.h"

namespace qvr {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kN = 50;

double sumForward(const std::vector<double>& v) {
  double total = 0;
  for (double x : v) total = total + x;
  return total;
}

// Both orders (oldest first, and newest first as the ring sums) within the
// bounds; a NaN sum only within the whole line.
void expectHeld(const std::vector<double>& v, const char* what, int sample) {
  const Bounds b = nonNegativeSumBounds<kN>(v.data());
  for (double total : {sumForward(v), testing::windowSum(v, kN)}) {
    if (std::isnan(total)) {
      EXPECT_TRUE(b.low == -kInf && b.high == kInf) << what << " " << sample;
    } else {
      EXPECT_LE(b.low, total) << what << " " << sample;
      EXPECT_GE(b.high, total) << what << " " << sample;
    }
  }
}

// Values of one kind each, drawn at random.
TEST(SumBounds, HoldTheSumInEitherOrder) {
  testing::Random random(11);
  const struct {
    const char* name;
    std::function<double()> draw;
  } kinds[] = {
      {"rsi-like", [&] { return random.uniform() * 100; }},
      {"zeros and ones", [&] { return random.uniform() < 0.5 ? 0.0 : 1.0; }},
      {"magnitudes far apart",
       [&] { return std::ldexp(random.uniform(), static_cast<int>(random.uniform() * 200) - 100); }},
      {"subnormal and tiny",
       [&] { return std::ldexp(random.uniform(), -1074 + static_cast<int>(random.uniform() * 60)); }},
      {"near overflow", [&] { return random.uniform() * 1e306; }},
      {"a rare NaN", [&] { return random.uniform() < 0.02 ? std::nan("") : random.uniform() * 100; }},
      {"a rare infinity", [&] { return random.uniform() < 0.02 ? kInf : random.uniform() * 100; }},
  };
  for (const auto& kind : kinds)
    for (int sample = 0; sample < 2000; ++sample) {
      std::vector<double> v(kN);
      for (double& x : v) x = kind.draw();
      expectHeld(v, kind.name, sample);
    }
}

// One large value and many below half its last place: added after it one by
// one, each rounds away, while side by side they add up to a dozen places. The
// bounds must still hold the sum that lost them.
TEST(SumBounds, HoldASumWhoseSmallValuesRoundAway) {
  std::vector<double> v(kN, 0x1p-54);
  v.front() = 1.0;
  EXPECT_EQ(sumForward(v), 1.0);
  expectHeld(v, "large first", 0);
  std::reverse(v.begin(), v.end());
  expectHeld(v, "large last", 0);
}

TEST(SumBounds, NonFiniteValuesAndOverflowGiveTheWholeLine) {
  for (double odd : {std::nan(""), -std::nan(""), kInf, 1e308}) {
    std::vector<double> v(kN, 40.0);
    v[kN / 2] = odd;
    const Bounds b = nonNegativeSumBounds<kN>(v.data());
    EXPECT_EQ(b.low, -kInf) << odd;
    EXPECT_EQ(b.high, kInf) << odd;
  }
}

// On values like the raw RSI the bounds are a few millionths of a millionth
// wide, against bands that lie far apart.
TEST(SumBounds, NarrowOnRsiLikeValues) {
  testing::Random random(5);
  std::vector<double> v(kN);
  for (double& x : v) x = random.uniform() * 100;
  const Bounds b = nonNegativeSumBounds<kN>(v.data());
  EXPECT_LT(b.high - b.low, 1e-9);
  EXPECT_GT(b.high, b.low);
}

// The ring reads the newest 50 at every head, after pushes and replacements.
TEST(SumBounds, MirroredRingBoundsItsNewestSumAtEveryHead) {
  testing::Random random(3);
  MirroredSeries<kN> r;
  for (int pushes = 0; pushes <= 2 * kN + 3; ++pushes) {
    const Bounds b = r.newestNonNegativeSumBounds<kN>();
    const double total = r.newestSum<kN>();
    EXPECT_LE(b.low, total) << pushes;
    EXPECT_GE(b.high, total) << pushes;
    EXPECT_LT(b.high - b.low, 1e-9) << pushes;
    r.push(random.uniform() * 100);
    if (pushes % 4 == 1) r.setNewest(random.uniform() * 100);
  }
}

}  // namespace
}  // namespace qvr
