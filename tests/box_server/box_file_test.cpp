// Box files as the server reads them and the replies it makes of them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "box_file.h"
#include "net/box_line_parser.h"
#include "support/box_storage.h"

namespace {

// EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
// value.
std::vector<BoxText> parsed(const std::string& text) {
  std::vector<BoxText> boxes;
  std::string error;
  EXPECT_TRUE(parseBoxFile(text, boxes, error)) << error;
  return boxes;
}

// The reply read back by the library's own line parser.
template <typename Boxes>
Boxes received(const std::vector<BoxText>& boxes, std::size_t perLine) {
  Boxes b;
  const std::string reply = boxReply(boxes, perLine);
  for (std::size_t start = 0; start < reply.size();) {
    // Relies on each reply line ending in a line feed: with npos, start would wrap to 0 and the
    // loop would never end. An empty reply skips the loop and leaves b as constructed.
    const std::size_t end = reply.find('\n', start);
    qvr::parseBoxLine(std::string_view(reply).substr(start, end - start), b.slots());
    start = end + 1;
  }
  return b;
}

TEST(BoxFile, RepliesCarryTheFilesBoxesExactly) {
  // Mixes comments, a blank line, spaces around fields and a CR LF ending, none of which may reach
  // the reply, while number text such as 1e-3 must pass through unaltered.
  const auto boxes = parsed("# ES\n\n 4520.25 : 4510:4500:1\r\n0.1:1e-3:-2.5:2.9\n#end\n");
  ASSERT_EQ(boxes.size(), 2u);
  // Two boxes fill 8 of the 20 fields; three all-zero boxes pad the rest. With one box a line,
  // only the first box is sent.
  EXPECT_EQ(boxReply(boxes, 5), "4520.25:4510:4500:1:0.1:1e-3:-2.5:2.9:0:0:0:0:0:0:0:0:0:0:0:0\n");
  EXPECT_EQ(boxReply(boxes, 1), "4520.25:4510:4500:1\n");

  const auto five = received<qvr::test::FiveBoxes>(boxes, 5);
  // Marker 2.9 is truncated to 2. The padding has marker 0, which the line parser takes as absent,
  // so those slots keep their initial zeros.
  EXPECT_EQ(five.markers, (std::array<int32_t, 5>{1, 2, 0, 0, 0}));
  EXPECT_EQ(five.levels[0], (std::array<double, 3>{4520.25, 4510, 4500}));
  EXPECT_EQ(five.levels[1], (std::array<double, 3>{0.1, 1e-3, -2.5}));
  const auto one = received<qvr::test::OneBox>(boxes, 1);
  EXPECT_EQ(one.markers[0], 1);
  EXPECT_EQ(one.levels[0], (std::array<double, 3>{4520.25, 4510, 4500}));
  EXPECT_EQ(boxReply({}, 5), "");
}

// Each text must fail with exactly this message. Comment lines count towards the line number, and
// an empty field still counts as a field, so "1::3:4" fails on its number and not on its field
// count. 1e999 is refused here, although parseNumber would read it as DBL_MAX.
TEST(BoxFile, BadLinesAreNamed) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1:2:3\n", "line 1: expected LEVEL1:LEVEL2:LEVEL3:MARKER, found 3 fields"},
      {"1:2:3:4:5\n", "line 1: expected LEVEL1:LEVEL2:LEVEL3:MARKER, found 5 fields"},
      {"#\n1::3:4\n", "line 2: '' is not a finite number"},
      {"1:2:x:4\n", "line 1: 'x' is not a finite number"},
      {"1:2:3:inf\n", "line 1: 'inf' is not a finite number"},
      {"nan:2:3:1\n", "line 1: 'nan' is not a finite number"},
      {"1e999:2:3:1\n", "line 1: '1e999' is not a finite number"},
      {"1:2:3:1\n1:2:3:1\n1:2:3:1\n1:2:3:1\n1:2:3:1\n1:2:3:1\n", "line 6: more than 5 boxes"},
  };
  for (const auto& c : cases) {
    std::vector<BoxText> boxes;
    std::string error;
    EXPECT_FALSE(parseBoxFile(c.text, boxes, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
