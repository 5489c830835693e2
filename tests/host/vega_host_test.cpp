// VEGA through the seven entry points of each build, both sides enabled:
// positions open and close on sample bars, and updates of the newest bar are
// judged afresh.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_library.h"
#include "support/bars.h"

namespace qvr::host {
namespace {

using Outputs = std::array<double, 17>;

// The bars of a file of data/ (date,time,open,high,low,close,volume1,volume2),
// numbered from 1.
std::vector<HostBar> sampleBars(const std::string& file) {
  std::ifstream in(std::string(QVR_SOURCE_TREE) + "/data/" + file);
  std::vector<HostBar> bars;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream fields(line);
    HostBar b{};
    b.bar = static_cast<int>(bars.size()) + 1;
    fields >> b.date >> b.time >> b.open >> b.high >> b.low >> b.close >> b.volume1 >> b.volume2;
    bars.push_back(b);
  }
  return bars;
}

struct Sample {
  std::string name;
  std::vector<HostBar> bars;
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> sets = {
      {"random walk", randomWalkBars(3000, 4)},
      {"daily stock bars", sampleBars("aapl-daily-2013-2018.csv")},
      {"minute coin bars", sampleBars("btcusd-1min-2016-01-01-to-03.csv")},
  };
  return sets;
}

// Closes swinging about 100, so that a value area that no longer moves is
// crossed again and again.
std::vector<HostBar> oscillation(int count) {
  testing::Random random(11);
  std::vector<HostBar> bars;
  double close = 100.0;
  for (int n = 1; n <= count; ++n) {
    const double open = close;
    close = 100 + 4 * std::sin(n / 15.0) + random.normal() * 0.3;
    const double high = std::max(open, close) + random.uniform() * 0.3;
    const double low = std::min(open, close) - random.uniform() * 0.3;
    bars.push_back({n, 20200101, n, open, high, low, close, std::floor(100 + random.uniform() * 900), 0});
  }
  return bars;
}

// The same bar while it was forming: same open and close, a range inside the
// final one and another volume.
HostBar formingVersion(const HostBar& b, double share) {
  HostBar f = b;
  const double top = std::max(b.open, b.close), bottom = std::min(b.open, b.close);
  f.high = top + (b.high - top) * share;
  f.low = bottom - (bottom - b.low) * share;
  f.volume1 = std::floor(b.volume1 * share);
  return f;
}

// Above 3 no swing code qualifies, so the value area stays where the bars
// before left it.
constexpr int kSettleValueArea = 299;
constexpr int kSettleAfter = 100;

class VegaHost : public EachBuild {
 protected:
  bool early() const { return GetParam() == Build::Early; }

  int create(bool shortSide = true) {
    const int id = lib().init("host", "VEGA", "SYM");
    EXPECT_GE(id, 35);
    lib().setParameter(id, 6, 1);
    lib().setParameter(id, 7, shortSide ? 1 : 0);
    return id;
  }

  Outputs outputs(int id) const {
    Outputs out{};
    for (int i = 0; i < 17; ++i) out[i] = lib().value(id, i);
    return out;
  }

  // Feeds the bars to two instances: b once each, a (after kSettleAfter bars)
  // also with the extra versions of each bar and then its final values again.
  // Every output must be the same after each bar. Counts b's entries by side.
  std::array<int, 3> compareReplay(int a, int b, const std::vector<HostBar>& bars, bool settle, bool forming) {
    std::array<int, 3> entries{};
    for (const HostBar& bar : bars) {
      if (settle && bar.bar == kSettleAfter + 1)
        for (int id : {a, b}) lib().setParameter(id, 0, kSettleValueArea);
      feed(lib(), a, bar);
      if (bar.bar > kSettleAfter) {
        feed(lib(), a, forming ? formingVersion(bar, 0.3) : bar);
        feed(lib(), a, forming ? formingVersion(bar, 0.8) : bar);
        feed(lib(), a, bar);
      }
      feed(lib(), b, bar);
      const Outputs x = outputs(a), y = outputs(b);
      for (int i = 0; i < 17; ++i) EXPECT_EQ(x[i], y[i]) << "bar " << bar.bar << " output " << i;
      if (x != y) break;
      ++entries[static_cast<int>(y[14])];
    }
    return entries;
  }
};

TEST_P(VegaHost, PositionsOpenAndCloseOnSampleBars) {
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.name);
    ASSERT_GT(sample.bars.size(), 1000u);
    const int id = create();
    std::array<int, 7> codes{};
    std::array<int, 3> entries{};
    for (const HostBar& b : sample.bars) {
      feed(lib(), id, b);
      const Outputs out = outputs(id);
      ASSERT_EQ(out[0], 0.0);
      ASSERT_EQ(out[1], 0.0);
      ASSERT_EQ(out[2], -1.0);
      ASSERT_EQ(out[3], 0.0);
      ASSERT_EQ(out[9], b.high);
      ASSERT_EQ(out[10], b.low);
      ASSERT_EQ(out[13], out[12]);
      ASSERT_EQ(out[16], out[15]);
      const int code = static_cast<int>(out[12]);
      ASSERT_TRUE(code >= 1 && code <= 6 && out[12] == code) << out[12];
      const int entry = static_cast<int>(out[14]);
      ASSERT_TRUE(entry >= 0 && entry <= 2 && out[14] == entry) << out[14];
      // Entries are at the boundary, or at the open when the bar gapped beyond it.
      if (entry == 1) {
        ASSERT_GE(out[6], b.open) << b.bar;
      }
      if (entry == 2) {
        ASSERT_LE(out[8], b.open) << b.bar;
      }
      if (code == 3) {
        ASSERT_NE(entry, 0) << b.bar;
      }
      if (entry != 0 && !early()) {
        ASSERT_TRUE(code == 3 || code == 6) << b.bar;
        ASSERT_EQ(out[15], 1.0) << b.bar;
      }
      if (code == 1) {
        ASSERT_TRUE(out[4] == b.close || out[5] == b.close) << b.bar;
      }
      ++codes[code];
      ++entries[entry];
    }
    EXPECT_GT(entries[1], 5);
    EXPECT_GT(entries[2], 5);
    for (int code : {1, 2, 3, 4, 5}) EXPECT_GT(codes[code], 0) << "state code " << code;
  }
}

// A repeated calculation with the newest bar's own values judges it the same.
// The early build's stops use the value area from before each calculation and
// its undone stop leaves inPosition at 0, so there a repeat is the same only
// while the value area stays put and for the long side alone.
TEST_P(VegaHost, RepeatingTheNewestBarChangesNothing) {
  if (!early()) {
    for (const Sample& sample : samples()) {
      SCOPED_TRACE(sample.name);
      const std::array<int, 3> entries = compareReplay(create(), create(), sample.bars, false, false);
      EXPECT_GT(entries[1], 5);
      EXPECT_GT(entries[2], 5);
    }
  } else {
    const std::array<int, 3> entries = compareReplay(create(false), create(false), oscillation(3000), true, false);
    EXPECT_GT(entries[1], 5);
  }
}

// Updates to the values of a forming bar (its open and close, a narrower range,
// less volume) and then back to its final values judge it as the final values
// alone do. The value area is held still, since a rebuild on the forming values
// would hand the tracker other boundaries whose targets may be reached and
// kept. The early build's stops follow the bar's true range and trail within
// the bar, so there they are held at the boundary middle (stop factor 0).
TEST_P(VegaHost, AnUpdateToOtherValuesAndBackReplaysTheBar) {
  const int a = create(!early()), b = create(!early());
  if (early())
    for (int id : {a, b}) lib().setParameter(id, 8, 0);
  const std::array<int, 3> entries = compareReplay(a, b, oscillation(3000), true, true);
  EXPECT_GT(entries[1], 5);
  if (!early()) {
    EXPECT_GT(entries[2], 5);
  }
}

QVR_INSTANTIATE_FOR_EACH_BUILD(VegaHost);

}  // namespace
}  // namespace qvr::host
