// SWINGRSI's box download through the seven functions of each built library,
// against a scripted server on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>

#include "host_library.h"
#include "support/box_test_server.h"

namespace qvr::host {
namespace {

// Checks the box download of SWINGRSI against a local server that has one scripted reply of twenty
// numbers. The server address goes into the environment before the instance is created, then 30
// bars are fed. Builds that download must have sent exactly one request by then and show their
// boxes, and the others must not have connected at all.
class SwingRsiDownload : public EachBuild {};

TEST_P(SwingRsiDownload, FetchesTheBoxesOnceWhereTheBuildHasThem) {
  test::BoxTestServer server({test::reply(200, "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20\r\n")});
  test::ScopedEnvironment setting("QVR_BOX_SERVER", server.address().c_str());
  const bool downloads = GetParam() == Build::Full || GetParam() == Build::SingleBox;
  const int boxes = GetParam() == Build::Full ? 5 : downloads ? 1 : 0;

  const int id = lib().init("host", "SWINGRSI", "6E");
  ASSERT_GE(id, 35);
  EXPECT_EQ(lib().setParameter(id, 3, 1.0), 1);
  const std::vector<HostBar> bars = randomWalkBars(30, 5);
  for (const HostBar& b : bars) EXPECT_EQ(feed(lib(), id, b), 0);

  if (downloads) {
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string path = GetParam() == Build::Full ? "/test/box2.php" : "/test/box.php";
    EXPECT_EQ(server.requests()[0].target, path + "?symbol=6E&interval=1");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "QVRI");
  } else {
    EXPECT_EQ(server.connections(), 0);
  }
  // Each box takes four numbers of the reply and shows them in reverse: for k = 1, the numbers 5
  // to 8 appear as 8, 7, 6, 5 in outputs 7 to 10.
  for (int k = 0; k < boxes; ++k) {
    EXPECT_EQ(lib().value(id, 3 + 4 * k), 4.0 * k + 4);
    EXPECT_EQ(lib().value(id, 4 + 4 * k), 4.0 * k + 3);
    EXPECT_EQ(lib().value(id, 5 + 4 * k), 4.0 * k + 2);
    EXPECT_EQ(lib().value(id, 6 + 4 * k), 4.0 * k + 1);
  }
  EXPECT_EQ(lib().value(id, 3 + 4 * boxes), 0.0);
}

QVR_INSTANTIATE_FOR_EACH_BUILD(SwingRsiDownload);

}  // namespace
}  // namespace qvr::host
