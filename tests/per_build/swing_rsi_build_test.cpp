// SWINGRSI as each build offers it: the box download (five boxes a line from
// /test/box2.php in the full build, one from /test/box.php in the single-box
// build, none in the others) and the detector feed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "core/build.h"
#include "indicators/swing_bars.h"
#include "indicators/swing_rsi.h"
#include "qvr/indicators.h"
#include "support/box_test_server.h"
#include "support/value_area.h"

namespace qvr {
namespace {

using test::BoxTestServer;
using test::reply;
using test::ScopedEnvironment;

constexpr int kBoxes = kBuild == Build::Full ? 5 : kBuild == Build::SingleBox ? 1 : 0;
constexpr bool kDownloads = kBoxes > 0;
constexpr std::string_view kPath = kBuild == Build::Full ? "/test/box2.php" : "/test/box.php";
// Ties the expectations here to the class, so a changed box count stops compilation instead of
// failing tests one by one.
static_assert(SwingRSI::kBoxCount == kBoxes);

// Five boxes: box k has the levels 10k + 1, 10k + 2, 10k + 3 and the marker k + 1.
const char kFiveBoxLine[] = "1:2:3:1:11:12:13:2:21:22:23:3:31:32:33:4:41:42:43:5\n";

// Sends a calculated bar on a fixed date and time and returns the call's code. Calling it again
// with the same bar number updates that bar.
int setBar(int id, int bar, double price = 100.0) {
  return QVR_IndicatorSetBar(id, bar, 20240102, 930, price, price + 1, price - 1, price + 0.25, 100, 50);
}

int newSwingRsi(const char* symbol = "ES") { return QVR_IndicatorInit("", "SWINGRSI", symbol); }

// The server is declared before the setting because the setting takes its address, and members are
// built in declaration order.
class SwingRSIBuild : public ::testing::Test {
 protected:
  BoxTestServer server{{reply(200, kFiveBoxLine)}};
  ScopedEnvironment setting{"QVR_BOX_SERVER", server.address().c_str()};
};

TEST_F(SwingRSIBuild, TheDownloadPublishesThisBuildsBoxes) {
  const int id = newSwingRsi("ES Z4");
  ASSERT_GE(id, 35);
  // Parameter 4 becomes the interval of the query. It is set, like the request through parameter
  // 3, before the first calculated bar, which sends the query.
  QVR_IndicatorSetParameter(id, 4, 3.0);
  QVR_IndicatorSetParameter(id, 3, 1.0);
  EXPECT_EQ(setBar(id, 1), 0);
  if constexpr (kDownloads) {
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, std::string(kPath) + "?symbol=ES%20Z4&interval=3");
  } else {
    EXPECT_EQ(server.connections(), 0);
  }
  // Box k fills four outputs from 3 + 4k: the marker, then its levels from last to first. For k =
  // 1, outputs 7 to 10 hold 2, 13, 12 and 11.
  for (int k = 0; k < kBoxes; ++k) {
    EXPECT_EQ(QVR_IndicatorValue(id, 3 + 4 * k), k + 1.0) << "box " << k + 1;
    EXPECT_EQ(QVR_IndicatorValue(id, 4 + 4 * k), 10 * k + 3.0) << "box " << k + 1;
    EXPECT_EQ(QVR_IndicatorValue(id, 5 + 4 * k), 10 * k + 2.0) << "box " << k + 1;
    EXPECT_EQ(QVR_IndicatorValue(id, 6 + 4 * k), 10 * k + 1.0) << "box " << k + 1;
  }
  // The reply always carries five boxes, so this also shows that the single-box build drops the
  // other four: its zeros start at output 7, those of the full build at 23.
  for (int index = 3 + 4 * kBoxes; index < 40; ++index) EXPECT_EQ(QVR_IndicatorValue(id, index), 0.0) << index;
  EXPECT_EQ(QVR_IndicatorValue(id, -1), 0.0);
}

TEST_F(SwingRSIBuild, TheDownloadHappensOnceEvenWhenRequestedAgain) {
  const int id = newSwingRsi();
  QVR_IndicatorSetParameter(id, 3, 1.0);
  EXPECT_EQ(setBar(id, 1), 0);
  QVR_IndicatorSetParameter(id, 3, 1.0);
  EXPECT_EQ(setBar(id, 1, 101.0), 0);  // an update of the newest bar
  EXPECT_EQ(setBar(id, 2), 0);
  EXPECT_EQ(server.connections(), kDownloads ? 1 : 0);
}

TEST_F(SwingRSIBuild, OnlyAParameterOfExactlyOneRequestsTheDownload) {
  const int id = newSwingRsi();
  int bar = 1;
  // The two neighbours of 1.0 show that the comparison has no tolerance and does not round.
  for (double v : {0.5, 2.0, 0.0, -1.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0),
                   std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    QVR_IndicatorSetParameter(id, 3, v);
    EXPECT_EQ(setBar(id, bar++), 0);
    EXPECT_EQ(server.connections(), 0) << v;
  }
  QVR_IndicatorSetParameter(id, 3, 1.0);
  QVR_IndicatorSetParameter(id, 3, 0.0);  // does not withdraw the request
  EXPECT_EQ(setBar(id, bar++), 0);
  EXPECT_EQ(server.connections(), kDownloads ? 1 : 0);
}

TEST_F(SwingRSIBuild, StoringABarWithoutCalculatingDoesNotDownload) {
  const int id = newSwingRsi();
  QVR_IndicatorSetParameter(id, 3, 1.0);
  // The request stays pending through a bar that is only stored, and the next calculated bar
  // carries it out.
  EXPECT_EQ(QVR_IndicatorSetBarNoCalc(id, 1, 20240102, 930, 100, 101, 99, 100, 10, 5), 0);
  EXPECT_EQ(server.connections(), 0);
  EXPECT_EQ(setBar(id, 2), 0);
  EXPECT_EQ(server.connections(), kDownloads ? 1 : 0);
}

TEST_F(SwingRSIBuild, AnInstanceWithoutASymbolAsksForUnk) {
  const int id = newSwingRsi(nullptr);
  QVR_IndicatorSetParameter(id, 3, 1.0);
  setBar(id, 1);
  if constexpr (kDownloads) {
    ASSERT_EQ(server.requests().size(), 1u);
    // The placeholder symbol <unk> arrives percent-encoded, and the interval is 1 when parameter 4
    // was never set.
    EXPECT_EQ(server.requests()[0].query, "symbol=%3Cunk%3E&interval=1");
  } else {
    EXPECT_EQ(server.connections(), 0);
  }
}

TEST_F(SwingRSIBuild, AFailedDownloadReturnsItsCodeOnceAndIsNotRetried) {
  const int id = newSwingRsi();
  QVR_IndicatorSetParameter(id, 3, 1.0);
  {
    test::RefusingPort refusing;
    ScopedEnvironment unreachable("QVR_BOX_SERVER", refusing.address().c_str());
    // The inner setting hides the fixture's server, so the connection is refused and the
    // calculating call itself returns -3.
    EXPECT_EQ(setBar(id, 1), kDownloads ? -3 : 0);
  }
  {
    ScopedEnvironment none("QVR_BOX_SERVER", "not a server address");
    QVR_IndicatorSetParameter(id, 3, 1.0);
    // A second attempt would have to use this unusable address, so a result of 0 shows that the
    // new request started none.
    EXPECT_EQ(setBar(id, 2), 0);
  }
  EXPECT_EQ(setBar(id, 3), 0);
  EXPECT_EQ(server.connections(), 0);
  // Outputs 3 to 22 are the slots of five boxes, four each, and a failed download leaves them at
  // zero.
  for (int index = 3; index < 23; ++index) EXPECT_EQ(QVR_IndicatorValue(id, index), 0.0) << index;
}

TEST_F(SwingRSIBuild, WithoutAnyServerAddressTheDownloadFailsAtOnce) {
  if (std::string_view(QVR_DEFAULT_BOX_SERVER) != "") GTEST_SKIP() << "built with a default box server";
  ScopedEnvironment unset("QVR_BOX_SERVER", nullptr);
  const int id = newSwingRsi();
  QVR_IndicatorSetParameter(id, 3, 1.0);
  EXPECT_EQ(setBar(id, 1), kDownloads ? -3 : 0);
  EXPECT_EQ(server.connections(), 0);
}

using namespace testing;

// Takes a zero-based index and sends bar i + 1, so the same i twice is an update. The first volume
// runs from 50 to 219 and depends on i alone: i = 4 gives 212 % 170 = 42, hence 92.
int feedWithVolume(Indicator& ind, size_t i, const Bar& b) {
  const double volume = 50.0 + static_cast<double>((i * 53) % 170);
  return ind.setBar({static_cast<int32_t>(i + 1), 1, 0, b.open, b.high, b.low, b.close, volume, 1.0}, true);
}

test::ValueArea outputs(const SwingRSI& s) { return {s.value(0), s.value(1), s.value(2)}; }

// The full and single-box builds feed the detector every calculation, updates
// of the newest bar included; the others once per new bar.
TEST(SwingRSIBuildFeed, TheDetectorSeesUpdatesOnlyWhereTheBuildSaysSo) {
  const std::vector<Bar> bars = randomWalk(17, 1500);
  const auto s = testing::created<SwingRSI>();
  SwingDetector reference;
  reference.setLength(5);
  test::ValueArea expected;
  int rebuilt = 0;
  // A code of magnitude 1 or more rebuilds the expected value area; otherwise the last one stands.
  // It reads the instance's own state, so it must run after the instance has received the bar.
  auto follow = [&](int code) {
    if (std::abs(code) < 1) return;
    expected = test::valueAreaOf(*s, 10);
    ++rebuilt;
  };
  for (size_t i = 0; i < bars.size(); ++i) {
    const Bar& b = bars[i];
    ASSERT_EQ(feedWithVolume(*s, i, b), 0);
    follow(kDownloads ? reference.updateBar(b.open, b.close, true) : reference.update(b.open, b.close));
    ASSERT_EQ(outputs(*s), expected) << "bar " << i;
    // The update widens the range by 2 each way and shifts the close by 1.5, up for odd i and down
    // for even, so that it can alter what the detector sees.
    const Bar moved{b.open, b.high + 2, b.low - 2, b.close + (i % 2 ? 1.5 : -1.5)};
    ASSERT_EQ(feedWithVolume(*s, i, moved), 0);
    // Without a download the reference is not told of the update, so the outputs must stay as the
    // new bar left them.
    if constexpr (kDownloads) follow(reference.updateBar(moved.open, moved.close, false));
    ASSERT_EQ(outputs(*s), expected) << "update of bar " << i;
  }
  // Guards against a walk with so few rebuilds that the comparisons would prove little.
  EXPECT_GT(rebuilt, 50);
}

TEST_F(SwingRSIBuild, TheDownloadingCalculationAlsoUpdatesTheProfile) {
  const std::vector<Bar> bars = randomWalk(29, 200);
  const int plain = newSwingRsi(), downloading = newSwingRsi();
  for (size_t i = 0; i < bars.size(); ++i) {
    // The request falls in mid-series, so bar 120 both downloads and calculates. Outputs 0 to 2
    // must still match those of the instance that never asked.
    if (i == 120) QVR_IndicatorSetParameter(downloading, 3, 1.0);
    const Bar& b = bars[i];
    for (int id : {plain, downloading})
      ASSERT_EQ(QVR_IndicatorSetBar(id, static_cast<int>(i + 1), 1, 0, b.open, b.high, b.low, b.close, 70, 30), 0);
    for (int index = 0; index < 3; ++index)
      ASSERT_EQ(QVR_IndicatorValue(plain, index), QVR_IndicatorValue(downloading, index)) << "bar " << i;
  }
  // Rules out a match made only of zeros.
  EXPECT_NE(QVR_IndicatorValue(plain, 1), 0.0);
  EXPECT_EQ(server.connections(), kDownloads ? 1 : 0);
}

}  // namespace
}  // namespace qvr
