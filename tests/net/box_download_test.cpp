// The download's use of the client, seen through a scripted client.
#include "net/box_download.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/box_reply_reader.h"
#include "support/box_storage.h"

namespace qvr {
namespace {

using test::FiveBoxes;
using test::OneBox;

// Each call is logged before its scripted result is returned, so a test can compare the whole
// order of calls and also prove that a call did not happen. By default both opens succeed and the
// first read already reports the end.
class ScriptedClient : public HttpClient {
 public:
  bool sessionOpens = true;
  bool urlOpens = true;
  std::vector<std::string> pieces;
  bool failAfterPieces = false;
  std::vector<std::string> calls;
  std::string url;
  std::vector<int> capacities;

  bool openSession() noexcept override {
    calls.push_back("openSession");
    return sessionOpens;
  }
  bool openUrl(const std::string& u) noexcept override {
    calls.push_back("openUrl");
    url = u;
    return urlOpens;
  }
  // Copies a whole piece without looking at capacity, so a scripted piece must fit the caller's
  // buffer. Once the pieces run out next_ stays put, and further reads repeat the same 0 or -1.
  int readPiece(char* buffer, int capacity) noexcept override {
    calls.push_back("readPiece");
    capacities.push_back(capacity);
    if (next_ == pieces.size()) return failAfterPieces ? -1 : 0;
    const std::string& piece = pieces[next_++];
    std::memcpy(buffer, piece.data(), piece.size());
    return static_cast<int>(piece.size());
  }
  void close() noexcept override { calls.push_back("close"); }

 private:
  std::size_t next_ = 0;
};

using Calls = std::vector<std::string>;

TEST(DownloadBoxLevels, NoSessionMeansMinusTwoAndNothingElse) {
  ScriptedClient client;
  client.sessionOpens = false;
  FiveBoxes b = FiveBoxes::filledWith(1.0, 1);
  EXPECT_EQ(downloadBoxLevels(client, "127.0.0.1:1", "ES", 1, b.slots()), kBoxNoSession);
  // A session that did not open is not closed either.
  EXPECT_EQ(client.calls, Calls{"openSession"});
  EXPECT_EQ(b, FiveBoxes::filledWith(1.0, 1));
}

TEST(DownloadBoxLevels, AUrlThatDoesNotOpenClosesTheSessionAndGivesMinusThree) {
  ScriptedClient client;
  client.urlOpens = false;
  FiveBoxes b = FiveBoxes::filledWith(1.0, 1);
  EXPECT_EQ(downloadBoxLevels(client, "127.0.0.1:1", "ES", 1, b.slots()), kBoxUrlNotOpened);
  // After openSession succeeds, close has to follow even though no URL was opened.
  EXPECT_EQ(client.calls, (Calls{"openSession", "openUrl", "close"}));
  EXPECT_EQ(b, FiveBoxes::filledWith(1.0, 1));
}

TEST(DownloadBoxLevels, AnAddressThatIsNotOneGivesMinusThreeWithoutTheClient) {
  for (const char* address : {"", "host/x", "user@host", "host?a=1", "a b"}) {
    ScriptedClient client;
    OneBox b;
    EXPECT_EQ(downloadBoxLevels(client, address, "ES", 1, b.slots()), kBoxUrlNotOpened) << address;
    EXPECT_TRUE(client.calls.empty()) << address;
  }
}

TEST(DownloadBoxLevels, AsksForTheUrlOfTheBoxLayout) {
  ScriptedClient five, one;
  FiveBoxes b5;
  OneBox b1;
  downloadBoxLevels(five, "boxes.example:81", "<unk>", 4, b5.slots());
  downloadBoxLevels(one, "boxes.example", "ES Z4", 2, b1.slots());
  // The number of slots picks the page, five for box2.php and one for box.php. The symbol is
  // percent-encoded, so a space becomes %20 and not a plus sign.
  EXPECT_EQ(five.url, "http://boxes.example:81/test/box2.php?symbol=%3Cunk%3E&interval=4");
  EXPECT_EQ(one.url, "http://boxes.example/test/box.php?symbol=ES%20Z4&interval=2");
}

TEST(DownloadBoxLevels, ReadsEveryPieceInReadsOfOneBufferAndClosesOnce) {
  ScriptedClient client;
  // The pieces break inside lines: joined they give 1:2:3:4 and then 5:6:7:8, which overwrites the
  // single box. The second line has no newline and is parsed when the reply ends.
  client.pieces = {"1:2:", "3:4\n5:6", ":7:8"};
  OneBox b;
  EXPECT_EQ(downloadBoxLevels(client, "127.0.0.1:1", "ES", 1, b.slots()), kBoxDownloadDone);
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{5, 6, 7}));
  EXPECT_EQ(b.markers[0], 8);
  EXPECT_EQ(client.calls,
            (Calls{"openSession", "openUrl", "readPiece", "readPiece", "readPiece", "readPiece", "close"}));
  for (int capacity : client.capacities) EXPECT_EQ(capacity, static_cast<int>(BoxReplyReader::kMaxLineLength));
}

TEST(DownloadBoxLevels, AReadThatFailsKeepsWhatWasReadBefore) {
  ScriptedClient client;
  // The second piece is an unfinished line. Had it been parsed, the first marker would be 9
  // instead of 4, so a failed read drops the partial line yet still returns kBoxDownloadDone.
  client.pieces = {"1:2:3:4:5:6:7:8:0:0:0:0:0:0:0:0:0:0:0:0\n", "9:9:9:9:9:9"};
  client.failAfterPieces = true;
  FiveBoxes b;
  EXPECT_EQ(downloadBoxLevels(client, "127.0.0.1:1", "ES", 1, b.slots()), kBoxDownloadDone);
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 8, 0, 0, 0}));
  EXPECT_EQ(client.calls.back(), "close");
}

TEST(DownloadBoxLevels, StopsReadingAtANulByte) {
  ScriptedClient client;
  // The explicit length of 8 keeps the NUL in the string. The text before it counts as a complete
  // line, and the second piece is not requested.
  client.pieces = {std::string("1:2:3:4\0", 8), "5:6:7:8\n"};
  OneBox b;
  EXPECT_EQ(downloadBoxLevels(client, "127.0.0.1:1", "ES", 1, b.slots()), kBoxDownloadDone);
  EXPECT_EQ(b.markers[0], 4);
  EXPECT_EQ(client.calls, (Calls{"openSession", "openUrl", "readPiece", "close"}));
}

}  // namespace
}  // namespace qvr
