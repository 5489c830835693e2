// How the box server reads a request target: the query decoded as the library
// encodes it, and every symbol that could name a file outside its directory refused.
#include <gtest/gtest.h>

#include <string>

#include "box_query.h"
#include "net/box_request.h"

namespace {

// All 256 byte values go through, NUL among them, so neither side may treat the text as a C
// string. The variable decoded is reused between calls, and the comparisons hold only if
// percentDecode replaces the old content instead of appending to it.
TEST(BoxQuery, DecodesEveryByteTheLibraryEncodes) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  std::string decoded;
  ASSERT_TRUE(percentDecode(qvr::percentEncode(all), decoded));
  EXPECT_EQ(decoded, all);
  ASSERT_TRUE(percentDecode("%2e%2E+a", decoded));
  EXPECT_EQ(decoded, "..+a");  // either case of hexadecimal; '+' is no space
  // "%" and "%4" end before two digits, "%zz" and "a%g1" have a wrong first digit, and in "%%41"
  // the second percent sign stands where a digit must, although a valid escape begins there.
  for (const char* bad : {"%", "%4", "%zz", "a%g1", "%%41"}) EXPECT_FALSE(percentDecode(bad, decoded)) << bad;
}

TEST(BoxQuery, ReadsThePathTheSymbolAndTheInterval) {
  for (const std::size_t boxes : {std::size_t{1}, std::size_t{5}}) {
    const std::string url = qvr::boxRequestUrl("h", qvr::boxRequestPath(boxes), "BRK.B <x>", 4);
    const BoxQuery q = parseBoxTarget(url.substr(url.find('/', 7)));
    EXPECT_EQ(q.status, 200) << q.problem;
    EXPECT_EQ(q.boxesPerLine, boxes);
    EXPECT_EQ(q.symbol, "BRK.B <x>");
    EXPECT_EQ(q.interval, 4);
  }
  // The keys come in another order and with an unknown one between them, which must be ignored.
  const BoxQuery extra = parseBoxTarget("/test/box2.php?interval=2&nocache=1&symbol=ES");
  EXPECT_EQ(extra.status, 200);
  EXPECT_EQ(extra.symbol, "ES");
  EXPECT_EQ(extra.interval, 2);
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores.
struct RefusedCase {
  const char* name;
  const char* target;
  int status;
};

class RefusedTarget : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTarget, AnswersWithoutAFile) {
  const BoxQuery q = parseBoxTarget(GetParam().target);
  EXPECT_EQ(q.status, GetParam().status) << GetParam().target;
  EXPECT_FALSE(q.problem.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTarget,
    ::testing::Values(RefusedCase{"UnknownPath", "/test/box3.php?symbol=ES&interval=1", 404},
                      RefusedCase{"DotsInThePath", "/test/box2.php/../box.php?symbol=ES&interval=1", 404},
                      RefusedCase{"NoQuery", "/test/box2.php", 400},
                      RefusedCase{"NoInterval", "/test/box2.php?symbol=ES", 400},
                      RefusedCase{"NoSymbol", "/test/box2.php?interval=1", 400},
                      RefusedCase{"SymbolTwice", "/test/box2.php?symbol=ES&symbol=NQ&interval=1", 400},
                      RefusedCase{"IntervalZero", "/test/box2.php?symbol=ES&interval=0", 400},
                      RefusedCase{"IntervalNegative", "/test/box2.php?symbol=ES&interval=-1", 400},
                      RefusedCase{"IntervalLeadingZero", "/test/box2.php?symbol=ES&interval=01", 400},
                      RefusedCase{"IntervalTooLarge", "/test/box2.php?symbol=ES&interval=99999999999", 400},
                      RefusedCase{"BadPercent", "/test/box2.php?symbol=E%5&interval=1", 400},
                      RefusedCase{"EmptySymbol", "/test/box2.php?symbol=&interval=1", 400},
                      RefusedCase{"ParentDirectory", "/test/box2.php?symbol=..&interval=1", 400},
                      RefusedCase{"ParentPath", "/test/box2.php?symbol=../secret&interval=1", 400},
                      RefusedCase{"EncodedParentPath", "/test/box2.php?symbol=%2e%2e%2fsecret&interval=1", 400},
                      RefusedCase{"AbsolutePath", "/test/box2.php?symbol=%2Fetc%2Fpasswd&interval=1", 400},
                      RefusedCase{"Backslash", "/test/box2.php?symbol=a%5Cb&interval=1", 400},
                      RefusedCase{"Nul", "/test/box2.php?symbol=ES%00.txt&interval=1", 400},
                      RefusedCase{"LineFeed", "/test/box2.php?symbol=ES%0Alog&interval=1", 400}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxQuery, SymbolsThatNameAFileInsideTheDirectory) {
  // A dot is allowed at the start or inside, and so are bytes above 0x7f, such as the two of a
  // UTF-8 letter.
  for (const char* ok : {"ES", ".DJI", "BRK.B", "6E", "<unk>", "a b", "\xc3\xa9"}) EXPECT_TRUE(isSafeSymbol(ok)) << ok;
  EXPECT_TRUE(isSafeSymbol(std::string(kMaxSymbolBytes, 'A')));
  EXPECT_FALSE(isSafeSymbol(std::string(kMaxSymbolBytes + 1, 'A')));
  // The length of 3 is needed: built from the bare literal, the string would end at the NUL and be
  // just "A".
  EXPECT_FALSE(isSafeSymbol(std::string("A\0B", 3)));
  EXPECT_FALSE(isSafeSymbol("A\x7f"));
}

}  // namespace
