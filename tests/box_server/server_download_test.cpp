// qvr-box-server driven as a user drives it: SWINGRSI of the full and the
// single-box library downloads from it through the seven functions; raw
// requests try what the library never sends.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "host_library.h"
#include "net/box_request.h"
#include "server_process.h"
#include "support/box_test_server.h"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

// Each line is LEVEL1:LEVEL2:LEVEL3:MARKER, the reverse of the order in which the outputs give a
// box; the line with # yields no box.
const char kEsBoxes[] = "# ES\n4520:4510:4500:1\n4420.5:4410.25:4400:2\n";
const char kEsIntervalTwo[] = "4620:4610:4600:3\n";
// Not zero in any field, so that if these boxes were ever stored they would show against the zeros
// a test expects.
const char kSecretBoxes[] = "1:2:3:4\n";

class BoxServer : public ::testing::Test {
 protected:
  // Interval 1 is served from boxes/ES.txt and interval 2 from boxes/2/ES.txt; their levels
  // differ, so the outputs tell which file was read.
  void SetUp() override {
    bypassProxies();
    root_ = freshTestRoot();
    fs::create_directories(root_ / "boxes" / "2");
    write(root_ / "boxes" / "ES.txt", kEsBoxes);
    write(root_ / "boxes" / "2" / "ES.txt", kEsIntervalTwo);
    write(root_ / "secret.txt", kSecretBoxes);  // boxes beside the directory, never to be served
    // The link's target is relative to the directory of the link, so it leads out of boxes to a
    // file that exists: a refusal is then due to the link and not to a missing file.
    fs::create_symlink("../secret.txt", root_ / "boxes" / "LINK.txt");
  }
  // A test's server is a local variable, so it has been stopped by the time its directory is
  // removed here.
  void TearDown() override { fs::remove_all(root_); }

  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a server starts.
  static void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

  fs::path root_;
};

// The box outputs (3 on) of a SWINGRSI instance of build that downloaded for
// symbol at interval from the server at address.
std::vector<double> downloadedBoxes(Build build, const std::string& address, const char* symbol, int interval = 1) {
  ScopedEnvironment setting("QVR_BOX_SERVER", address.c_str());
  const QvrLibrary& lib = host::sharedLibrary(build);
  const int id = lib.init("box-server-test", "SWINGRSI", symbol);
  EXPECT_GE(id, 0);
  EXPECT_EQ(lib.setParameter(id, 3, 1.0), 1);
  EXPECT_EQ(lib.setParameter(id, 4, interval), 1);
  for (const HostBar& b : host::randomWalkBars(5, 3)) EXPECT_EQ(::feed(lib, id, b), 0);
  std::vector<double> values;
  // Four outputs a box from index 3: the full build has five boxes, outputs 3 to 22, and the
  // single-box build one, outputs 3 to 6.
  for (int i = 3; i < 3 + 4 * boxCount(build); ++i) values.push_back(lib.value(id, i));
  return values;
}

// Outputs per box: marker, level 3, level 2, level 1.
const std::vector<double> kEsFive = {1, 4500, 4510, 4520, 2, 4400, 4410.25, 4420.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const std::vector<double> kNoFive(20, 0.0);

TEST_F(BoxServer, BoxesArriveInBothBuildsThatDownload) {
  BoxServerProcess server(root_);
  EXPECT_EQ(downloadedBoxes(Build::Full, server.address(), "ES"), kEsFive);
  EXPECT_EQ(downloadedBoxes(Build::SingleBox, server.address(), "ES"), (std::vector<double>{1, 4500, 4510, 4520}));
  EXPECT_EQ(downloadedBoxes(Build::SingleBox, server.address(), "ES", 2), (std::vector<double>{3, 4600, 4610, 4620}));
  // Each download ends before the next begins, so the log lines stand in the order of the calls
  // above. The full build asks for box2.php, the single-box build for box.php.
  const auto log = server.log(3);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_NE(log[0].find(" 200 \"GET /test/box2.php?symbol=ES&interval=1 HTTP/1.1\" ES.txt"), std::string::npos)
      << log[0];
  EXPECT_NE(log[1].find(" 200 \"GET /test/box.php?symbol=ES&interval=1 HTTP/1.1\" ES.txt"), std::string::npos)
      << log[1];
  EXPECT_NE(log[2].find(" 200 \"GET /test/box.php?symbol=ES&interval=2 HTTP/1.1\" 2/ES.txt"), std::string::npos)
      << log[2];
}

TEST_F(BoxServer, UnknownAndUnsafeSymbolsStoreNothing) {
  BoxServerProcess server(root_);
  // Without .txt, because the server adds that to a symbol: joined so, the path would name the
  // secret file that exists.
  const std::string absolute = (root_ / "secret").string();
  const struct {
    std::string symbol;
    const char* status;
  } cases[] = {{"NQ", " 404 "}, {"../secret", " 400 "}, {"..", " 400 "}, {absolute, " 400 "}, {"LINK", " 403 "}};
  // Counts over all symbols and builds, so that log waits for the line of this very request and
  // back() is not the line of the one before.
  std::size_t requests = 0;
  for (const auto& c : cases) {
    for (const Build build : {Build::Full, Build::SingleBox}) {
      const std::vector<double> boxes = downloadedBoxes(build, server.address(), c.symbol.c_str());
      // Zeros of the same length as the result, as the builds differ in their number of outputs.
      EXPECT_EQ(boxes, std::vector<double>(boxes.size(), 0.0)) << c.symbol;
      const auto log = server.log(++requests);
      ASSERT_FALSE(log.empty());
      EXPECT_NE(log.back().find(c.status), std::string::npos) << c.symbol << ": " << log.back();
    }
  }
}

TEST_F(BoxServer, RawTraversalAttemptsAreRefused) {
  BoxServerProcess server(root_);
  // Percent-encoded forms of dots, slashes and a zero byte, in both letter cases; the last decodes
  // to ES/../../secret, which starts with a valid symbol before it climbs out.
  const std::vector<std::string> symbols = {
      "%2e%2e%2fsecret", "%2E%2E/secret", "..%2Fsecret",          percentEncode((root_ / "secret").string()),
      "ES%00",           "%00",           "ES%2F..%2F..%2Fsecret"};
  for (const std::string& symbol : symbols) {
    const std::string answer =
        exchange(server.port(), "GET /test/box2.php?symbol=" + symbol + "&interval=1 HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << symbol << ": " << answer;
    // Headers hold colons too, so the search starts at the empty line that ends them. A line of
    // boxes needs colons, so a body without one holds no boxes.
    EXPECT_EQ(answer.find(':', answer.find("\r\n\r\n")), std::string::npos) << "a body the library could store";
  }
  EXPECT_EQ(exchange(server.port(), "GET /../secret.txt HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 ", 0), 0u);
  EXPECT_EQ(
      exchange(server.port(), "POST /test/box2.php?symbol=ES&interval=1 HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 405 ", 0),
      0u);
}

TEST_F(BoxServer, SlowAndOversizedRequestsAreCutOff) {
  BoxServerProcess server(root_, {"--timeout-ms", "300"});
  const auto start = std::chrono::steady_clock::now();
  // Half a request and no more: the server answers and closes at its time-out.
  EXPECT_EQ(exchange(server.port(), "GET /test/box2.php?sym").rfind("HTTP/1.1 408 ", 0), 0u);
  // exchange gives up by itself only after 5 s, so less than 3 s means that the server closed the
  // connection.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  // The header line never ends, so the answer must come from the size alone: waiting for the rest
  // would give 408 instead of 431.
  EXPECT_EQ(exchange(server.port(), "GET /test/box2.php?symbol=ES&interval=1 HTTP/1.1\r\nX: " + std::string(9000, 'a'))
                .rfind("HTTP/1.1 431 ", 0),
            0u);
  const auto log = server.log(2);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find(" 408 \"GET /test/box2.php?sym\" cut off: too slow"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find(" 431 "), std::string::npos) << log[1];
}

}  // namespace
}  // namespace qvr::test
