/*
 * Checks that a reply cut into pieces at arbitrary places fills the slots as if each line had been
 * parsed alone. feed takes the pieces in order, holds back an unfinished line, and returns false
 * once a NUL byte has ended the text. finish must follow the last piece, because only then is a
 * line without a newline parsed. Lines above kMaxLineLength are dropped whole.
 */
#include "net/box_reply_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "net/box_line_parser.h"
#include "support/box_storage.h"

namespace qvr {
namespace {

using test::FiveBoxes;
using test::OneBox;

// Mixes both line endings, junk, an empty line and a last line without a newline. The fourth line
// raises marker 1 from 1 to 2 and leaves box 0 alone; no line marks box 2, so it ends at 0.
const std::string kBody =
    "1.5:2.5:3.5:4:11:12:13:1:0:0:0:0:31:32:33:3:41:42:43:5\r\n"
    "junk that is not a box line\n"
    "\n"
    "9:9:9:0:21.25:22.5:23.75:2:0:0:0:0:0:0:0:0:0:0:0:0\n"
    "5:6:7:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0";

// The slots after parsing each line of body by itself.
template <typename Boxes>
Boxes parsedLineByLine(std::string_view body) {
  Boxes b;
  for (std::size_t start = 0; start <= body.size();) {
    // Without another newline find gives npos; min turns that into the end of the body, and the
    // next start lies past it and ends the loop.
    const std::size_t end = std::min(body.find('\n', start), body.size());
    parseBoxLine(body.substr(start, end - start), b.slots());
    start = end + 1;
  }
  return b;
}

// Needs a pieceSize above zero to advance. The last piece may be shorter, as substr stops at the
// end.
template <typename Boxes>
Boxes readInPieces(std::string_view body, std::size_t pieceSize) {
  Boxes b;
  BoxReplyReader reader(b.slots());
  for (std::size_t at = 0; at < body.size(); at += pieceSize) reader.feed(body.substr(at, pieceSize));
  reader.finish();
  return b;
}

TEST(BoxReplyReader, PieceBoundariesDoNotChangeTheResult) {
  const FiveBoxes whole = parsedLineByLine<FiveBoxes>(kBody);
  // Pins the reference first, so the comparisons below cannot pass on two results that are equally
  // empty.
  ASSERT_EQ(whole.markers, (std::array<int32_t, 5>{4, 2, 0, 3, 5}));
  for (std::size_t size = 1; size <= kBody.size(); ++size)
    EXPECT_EQ(readInPieces<FiveBoxes>(kBody, size), whole) << "pieces of " << size;
}

// The first and last cuts also feed an empty piece, which must change nothing.
TEST(BoxReplyReader, ALineCutInTwoIsParsedWhole) {
  const std::string body = "1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20\n";
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    FiveBoxes b;
    BoxReplyReader reader(b.slots());
    reader.feed(std::string_view(body).substr(0, cut));
    reader.feed(std::string_view(body).substr(cut));
    reader.finish();
    EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 8, 12, 16, 20})) << "cut at " << cut;
    EXPECT_EQ(b.levels[4], (std::array<double, 3>{17, 18, 19})) << "cut at " << cut;
  }
}

TEST(BoxReplyReader, LinesEndingInCrLfOrAtTheEndOfTheBodyCount) {
  for (const char* body : {"1:2:3:4", "1:2:3:4\n", "1:2:3:4\r\n", "\n\n1:2:3:4\r\n\r\n"}) {
    OneBox b;
    BoxReplyReader reader(b.slots());
    reader.feed(body);
    reader.finish();
    EXPECT_EQ(b.markers[0], 4) << body;
    EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3})) << body;
  }
}

// A one-box line of exactly length bytes: the box, then padding fields.
std::string lineOfLength(std::size_t length, const std::string& box) {
  // The colon keeps the sevens out of the marker; they form a fifth field, which a one-box line
  // ignores.
  std::string line = box + ":";
  line.resize(length, '7');
  return line;
}

// Only the first line is within the limit. Parsing either of the others would leave marker 8 or 9
// instead of 4, and the last one has to be dropped in finish.
TEST(BoxReplyReader, ALineLongerThanOneReadIsDropped) {
  constexpr std::size_t kMax = BoxReplyReader::kMaxLineLength;
  const std::string body = lineOfLength(kMax, "1:2:3:4") + "\n" + lineOfLength(kMax + 1, "5:6:7:8") + "\n" +
                           lineOfLength(kMax + 5000, "9:9:9:9");
  for (std::size_t size : {std::size_t{1000}, std::size_t{4096}, kMax, kMax + 1, body.size()}) {
    OneBox b = readInPieces<OneBox>(body, size);
    EXPECT_EQ(b.markers[0], 4) << "pieces of " << size;
    EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3})) << "pieces of " << size;
  }
  // After a dropped line, reading goes on with the next one.
  OneBox b = readInPieces<OneBox>(lineOfLength(kMax + 1, "5:6:7:8") + "\n1:1:1:2\n", 4096);
  EXPECT_EQ(b.markers[0], 2);
}

TEST(BoxReplyReader, TheTextEndsAtItsFirstNulByte) {
  // The length 33 carries the text past its NUL byte. "5:6:7:8" ends there without a newline and
  // still counts.
  const std::string body("1:2:3:4\n5:6:7:8\0 9:9:9:9\n3:3:3:3\n", 33);
  for (std::size_t size : {std::size_t{1}, std::size_t{10}, body.size()}) {
    OneBox b;
    BoxReplyReader reader(b.slots());
    bool open = true;
    for (std::size_t at = 0; at < body.size() && open; at += size) open = reader.feed(body.substr(at, size));
    EXPECT_FALSE(open);
    EXPECT_FALSE(reader.feed("4:4:4:4\n"));
    reader.finish();
    EXPECT_EQ(b.markers[0], 8) << "pieces of " << size;
    EXPECT_EQ(b.levels[0], (std::array<double, 3>{5, 6, 7})) << "pieces of " << size;
  }
}

TEST(BoxReplyReader, AnEmptyBodyChangesNothing) {
  FiveBoxes b = FiveBoxes::filledWith(3.0, 3);
  BoxReplyReader reader(b.slots());
  reader.feed("");
  reader.finish();
  EXPECT_EQ(b, FiveBoxes::filledWith(3.0, 3));
}

}  // namespace
}  // namespace qvr
