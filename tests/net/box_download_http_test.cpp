// The download against a scripted server on 127.0.0.1, through this
// platform's HTTP client.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "net/box_download.h"
#include "net/box_line_parser.h"
#include "support/box_storage.h"
#include "support/box_test_server.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;
using test::BoxTestServer;
using test::FiveBoxes;
using test::OneBox;
using test::reply;
using test::ScriptedReply;

constexpr std::chrono::milliseconds kDeadline = 3000ms;
// For the tests that sit out the whole deadline; the others get kDeadline, long enough that it
// should not decide their result.
constexpr std::chrono::milliseconds kShortDeadline = 300ms;

template <typename Boxes>
int download(const std::string& address, Boxes& boxes, const char* symbol = "ES", int interval = 1,
             std::chrono::milliseconds deadline = kDeadline) {
  // Each call builds its own client, so the deadline can differ per test. The number of slots
  // passed on decides the page asked for: box2.php for five boxes, box.php for one.
  const auto client = makeHttpClient(deadline);
  return downloadBoxLevels(*client, address, symbol, interval, boxes.slots());
}

// Four fields make a box, three levels and then its marker, and five boxes make a line. A box with
// marker 0 leaves its slot alone: the 9:9:9:0 of the second line does not replace 1.5:2.5:3.5:4
// from the first.
const char kFiveBoxLines[] =
    "1.5:2.5:3.5:4:11:12:13:1:0:0:0:0:31:32:33:3:41:42:43:5\n"
    "9:9:9:0:21:22:23:2:0:0:0:0:0:0:0:0:0:0:0:0\n";

TEST(BoxDownloadHttp, SendsAPlainGetForTheSymbolAndInterval) {
  // The one scripted reply answers both downloads; the server repeats its last reply when requests
  // outnumber the script.
  BoxTestServer server({reply(200, "")});
  FiveBoxes five;
  OneBox one;
  ASSERT_EQ(download(server.address(), five, "<unk>", 4), kBoxDownloadDone);
  ASSERT_EQ(download(server.address(), one, "ES", 1), kBoxDownloadDone);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].requestLine, "GET /test/box2.php?symbol=%3Cunk%3E&interval=4 HTTP/1.1");
  EXPECT_EQ(requests[1].requestLine, "GET /test/box.php?symbol=ES&interval=1 HTTP/1.1");
  for (const auto& r : requests) {
    EXPECT_EQ(r.header("Host"), server.address());
    EXPECT_EQ(r.header("User-Agent"), "QVRI");
    EXPECT_EQ(r.header("Cache-Control"), "no-cache");
    EXPECT_EQ(r.header("Pragma"), "no-cache");
    EXPECT_FALSE(r.hasHeader("Cookie"));
    EXPECT_FALSE(r.hasHeader("Authorization"));
    // The body is parsed as plain text lines, so the request must not offer to accept a compressed
    // one.
    EXPECT_FALSE(r.hasHeader("Accept-Encoding"));
  }
}

TEST(BoxDownloadHttp, CopiesFiveBoxesALine) {
  BoxTestServer server({reply(200, kFiveBoxLines)});
  FiveBoxes b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 2, 0, 3, 5}));
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1.5, 2.5, 3.5}));
  EXPECT_EQ(b.levels[1], (std::array<double, 3>{21, 22, 23}));
  EXPECT_EQ(b.levels[2], (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(b.levels[4], (std::array<double, 3>{41, 42, 43}));
}

TEST(BoxDownloadHttp, CopiesOneBoxALineAndIgnoresTheRest) {
  // The marker 2.9 is cut to 2, and the fields after the fourth are not used. The second line has
  // marker -1, so its levels 4, 5, 6 are not copied and the first line's box stays.
  BoxTestServer server({reply(200, "1:2:3:2.9:5:6:7:8\r\n4:5:6:-1\r\n")});
  OneBox b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(b.markers[0], 2);
}

TEST(BoxDownloadHttp, AnEmptyBodyOrAnErrorPageIsAReplyLikeAnyOther) {
  const char kPage[] = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>\n";
  for (const ScriptedReply& r : {reply(200, ""), reply(404, kPage), reply(500, "")}) {
    BoxTestServer server({r});
    // Slots are filled beforehand so that a stray write, even of zeros, would show.
    FiveBoxes b = FiveBoxes::filledWith(5.0, 5);
    EXPECT_EQ(download(server.address(), b), kBoxDownloadDone);
    EXPECT_EQ(b, FiveBoxes::filledWith(5.0, 5));
  }
  // The status is not examined: box lines on an error page count.
  BoxTestServer server({reply(404, "<p>7:8:9:1</p>\n")});
  OneBox b;
  EXPECT_EQ(download(server.address(), b), kBoxDownloadDone);
  // The first field is "<p>7", which does not start with a number and reads as 0. The last,
  // "1</p>", gives its leading 1, so the box counts.
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{0, 8, 9}));
  EXPECT_EQ(b.markers[0], 1);
}

// The slots after parsing the lines of body one by one.
FiveBoxes parsedLines(const std::string& body) {
  FiveBoxes b;
  for (std::size_t start = 0; start < body.size();) {
    // Without a newline find gives npos, which min turns into the body's size. The last line is
    // then parsed too, and start passes the end and stops the loop.
    const std::size_t end = std::min(body.find('\n', start), body.size());
    parseBoxLine(std::string_view(body).substr(start, end - start), b.slots());
    start = end + 1;
  }
  return b;
}

TEST(BoxDownloadHttp, LinesCutAcrossSmallPiecesArriveWhole) {
  const std::string body = std::string(kFiveBoxLines) + "0:0:0:0:0:0:0:0:123.25:124.5:125.75:6";
  ScriptedReply r;
  // The cut runs over the whole response, status line and headers included, not just the body.
  r.pieces = test::cutIntoPieces(test::httpResponse(200, body), 7);
  r.pause = 2ms;
  BoxTestServer server({r});
  FiveBoxes b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b, parsedLines(body));
  EXPECT_EQ(b.levels[2], (std::array<double, 3>{123.25, 124.5, 125.75}));
}

TEST(BoxDownloadHttp, ReadsARepliesLongerThanOneRead) {
  // A filler line is 40 bytes and all its markers are 0, so it adds length without touching any
  // slot. Boxes set early must survive the thousands of filler lines behind them.
  const std::string filler = "0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0\n";
  std::string body;
  while (body.size() < 100000) body += filler;
  body += "1:2:3:4:5:6:7:8:0:0:0:0:0:0:0:0:0:0:0:0\n";  // crosses byte 100023
  while (body.size() < 250000) body += filler;
  body += "0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:17:18:19:20";
  BoxTestServer server({reply(200, body)});
  FiveBoxes b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 8, 0, 0, 20}));
  EXPECT_EQ(b.levels[4], (std::array<double, 3>{17, 18, 19}));
}

TEST(BoxDownloadHttp, ABodyEndedByClosingTheConnectionKeepsItsLastLine) {
  // With no Content-Length the close is the regular end of the body, so 5:6:7:8 is a whole line
  // even without a newline and replaces the first box.
  BoxTestServer server({ScriptedReply{{"HTTP/1.0 200 OK\r\n\r\n1:2:3:4\n5:6:7:8"}}});
  OneBox b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b.markers[0], 8);
}

TEST(BoxDownloadHttp, ABodyCutShortDropsItsUnfinishedLine) {
  // The head promises 100 bytes but only 15 follow. The close is therefore no proper end, and
  // 5:6:7:8 might have gone on, so only the line closed by a newline counts.
  BoxTestServer server({ScriptedReply{{test::httpHead(200, 100) + "1:2:3:4\n5:6:7:8"}}});
  OneBox b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  EXPECT_EQ(b.markers[0], 4);
}

TEST(BoxDownloadHttp, ARefusedConnectionIsMinusThree) {
  test::RefusingPort port;
  FiveBoxes b = FiveBoxes::filledWith(5.0, 5);
  EXPECT_EQ(download(port.address(), b), kBoxUrlNotOpened);
  EXPECT_EQ(b, FiveBoxes::filledWith(5.0, 5));
}

TEST(BoxDownloadHttp, FollowsARedirectAndReadsOnlyTheFinalBody) {
  // The redirect's own body carries a second box with marker 9. Had it been parsed, the second
  // marker below would be 9 instead of 0.
  BoxTestServer server(
      {reply(302, "0:0:0:0:9:9:9:9\n", "Location: /elsewhere/boxes.txt\r\n"), reply(200, "1:2:3:4\n")});
  FiveBoxes b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].path, "/elsewhere/boxes.txt");
  EXPECT_EQ(requests[1].header("User-Agent"), "QVRI");
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 0, 0, 0, 0}));
}

TEST(BoxDownloadHttp, FollowsAtMostFiveRedirects) {
  const ScriptedReply redirect = reply(302, "", "Location: /again\r\n");
  {
    BoxTestServer server({redirect, redirect, redirect, redirect, redirect, reply(200, "1:2:3:4\n")});
    OneBox b;
    EXPECT_EQ(download(server.address(), b), kBoxDownloadDone);
    EXPECT_EQ(b.markers[0], 4);
    // Every request makes a connection of its own: the first one and five redirects give six.
    EXPECT_EQ(server.connections(), 6);
  }
  BoxTestServer server({redirect});  // a loop: the sixth redirect is not followed
  OneBox b;
  EXPECT_EQ(download(server.address(), b), kBoxUrlNotOpened);
  EXPECT_EQ(server.connections(), 6);
}

TEST(BoxDownloadHttp, FollowsRedirectsOnlyToPlainHttp) {
  // Two of the locations name this server's port, so an attempt to follow them would show in its
  // connection count, even though it speaks neither protocol.
  BoxTestServer target({reply(200, "1:2:3:4\n")});
  for (const std::string& location :
       {std::string("file:///etc/hostname"), "https://" + target.address() + "/", "ftp://" + target.address() + "/"}) {
    BoxTestServer server({reply(302, "", "Location: " + location + "\r\n")});
    OneBox b;
    EXPECT_EQ(download(server.address(), b), kBoxUrlNotOpened) << location;
    EXPECT_EQ(server.connections(), 1) << location;
  }
  EXPECT_EQ(target.connections(), 0);
}

// How long f takes.
template <typename F>
std::chrono::steady_clock::duration timed(F f) {
  // The steady clock never jumps when the system time is adjusted, which keeps the bounds below
  // meaningful.
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::steady_clock::now() - start;
}

TEST(BoxDownloadHttp, AServerThatNeverAnswersIsMinusThreeAtTheDeadline) {
  ScriptedReply silent;
  silent.answer = false;
  BoxTestServer server({silent});
  FiveBoxes b;
  const auto waited =
      timed([&] { EXPECT_EQ(download(server.address(), b, "ES", 1, kShortDeadline), kBoxUrlNotOpened); });
  // The 20 ms allow for timer rounding, and the 2 s above the deadline for a slow machine. A
  // client that ignored the deadline would exceed the upper bound.
  EXPECT_GE(waited, kShortDeadline - 20ms);
  EXPECT_LT(waited, kShortDeadline + 2s);
  // One connection: the download does not try again after a timeout.
  EXPECT_EQ(server.connections(), 1);
}

TEST(BoxDownloadHttp, AConnectionThatIsNeverMadeIsMinusThreeAtTheDeadline) {
  // Here the time runs out while connecting, so the deadline has to cover that phase as well as
  // the wait for an answer.
  test::UnreachablePort port;
  FiveBoxes b;
  const auto waited = timed([&] { EXPECT_EQ(download(port.address(), b, "ES", 1, kShortDeadline), kBoxUrlNotOpened); });
  EXPECT_GE(waited, kShortDeadline - 20ms);
  EXPECT_LT(waited, kShortDeadline + 2s);
}

TEST(BoxDownloadHttp, AStallInTheBodyEndsItAtTheDeadlineAndKeepsWhatArrived) {
  ScriptedReply stall;
  stall.pieces = {test::httpHead(200, 1000) + "1:2:3:4:0:0:0:0\n0:0:0:0:5:6"};
  // Holding the connection open makes the deadline end the read; a close would make this the
  // cut-short case instead. The headers have arrived, so the result is kBoxDownloadDone, and the
  // line without its newline is dropped.
  stall.holdOpen = true;
  BoxTestServer server({stall});
  FiveBoxes b;
  const auto waited =
      timed([&] { EXPECT_EQ(download(server.address(), b, "ES", 1, kShortDeadline), kBoxDownloadDone); });
  EXPECT_LT(waited, kShortDeadline + 2s);
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 0, 0, 0, 0}));
}

TEST(BoxDownloadHttp, AStallAfterTheHeadersIsAnAnswerWithoutBoxes) {
  ScriptedReply stall;
  stall.pieces = {test::httpHead(200, 1000)};
  stall.holdOpen = true;
  BoxTestServer server({stall});
  OneBox b;
  // Once the headers are in, the URL counts as opened, unlike with the silent server, where the
  // same deadline gives kBoxUrlNotOpened.
  EXPECT_EQ(download(server.address(), b, "ES", 1, kShortDeadline), kBoxDownloadDone);
  EXPECT_EQ(b.markers[0], 0);
}

TEST(BoxDownloadHttp, ABodyIsReadUpToOneMebibyteAndTheLineItCutsIsDropped) {
  const std::string first = "1:2:3:4\n";
  const std::string cut = "5:6:7:8";  // the last bytes read; the line goes on past them
  std::string body = first;
  while (body.size() + 8 <= kMaxBoxReplyBytes - cut.size()) body += "0:0:0:0\n";
  // Newlines fill the gap the 8-byte lines leave, so that cut ends exactly at the limit. With
  // 1048576 bytes allowed, cut starts at 1048569; the lines reach 1048568 and one newline is
  // added.
  body.append(kMaxBoxReplyBytes - cut.size() - body.size(), '\n');
  body += cut + "9\n" + "1:1:1:7\n";
  ASSERT_EQ(body.find(cut), kMaxBoxReplyBytes - cut.size());
  BoxTestServer server({reply(200, body)});
  OneBox b;
  ASSERT_EQ(download(server.address(), b), kBoxDownloadDone);
  // Marker 8 would mean the cut line was taken as whole, 89 that its next byte was read, and 7
  // that reading went on to the last line.
  EXPECT_EQ(b.markers[0], 4);
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3}));
}

TEST(BoxDownloadHttp, TheLibraryDownloadUsesTheServerSetting) {
  BoxTestServer server({reply(200, "1:2:3:4\n")});
  {
    test::ScopedEnvironment setting("QVR_BOX_SERVER", server.address().c_str());
    OneBox b;
    EXPECT_EQ(downloadBoxLevels("NQ", 3, b.slots()), kBoxDownloadDone);
    EXPECT_EQ(b.markers[0], 4);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/test/box.php?symbol=NQ&interval=3");
  }
  // The setting may hold only a host and port. A path with a query, a user name or a trailing
  // space is refused before connecting, so the count after the loop is still the one from the good
  // address.
  for (const std::string& bad : {server.address() + "/x?", "user@" + server.address(), server.address() + " "}) {
    test::ScopedEnvironment setting("QVR_BOX_SERVER", bad.c_str());
    OneBox b;
    EXPECT_EQ(downloadBoxLevels("NQ", 3, b.slots()), kBoxUrlNotOpened) << bad;
  }
  EXPECT_EQ(server.connections(), 1);
}

TEST(BoxDownloadHttp, TheLibraryDownloadEndsAtTheDeadlineSetting) {
  ScriptedReply silent;
  silent.answer = false;
  BoxTestServer server({silent});
  test::ScopedEnvironment address("QVR_BOX_SERVER", server.address().c_str());
  test::ScopedEnvironment deadline("QVR_BOX_DEADLINE_MS", "300");
  OneBox b;
  const auto waited = timed([&] { EXPECT_EQ(downloadBoxLevels("NQ", 1, b.slots()), kBoxUrlNotOpened); });
  // The same margins as above around 300 ms: 20 less and 2000 more. The default of 60 s would fail
  // the upper bound.
  EXPECT_GE(waited, 280ms);
  EXPECT_LT(waited, 2300ms);
}

TEST(BoxDownloadHttp, WithoutAServerSettingTheDownloadIsMinusThreeAtOnce) {
  // A build with a default server would contact it once the variable is unset, so this test cannot
  // run there.
  if (std::string_view(QVR_DEFAULT_BOX_SERVER) != "") GTEST_SKIP() << "built with a default box server";
  test::ScopedEnvironment unset("QVR_BOX_SERVER", nullptr);
  FiveBoxes b = FiveBoxes::filledWith(5.0, 5);
  EXPECT_EQ(downloadBoxLevels("ES", 1, b.slots()), kBoxUrlNotOpened);
  EXPECT_EQ(b, FiveBoxes::filledWith(5.0, 5));
}

}  // namespace
}  // namespace qvr
