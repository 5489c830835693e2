// How the box server reads a request head: whatever pieces it arrives in,
// the same request line, target and status.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "request_head.h"

namespace {

// Small enough for a case to reach exactly. AtTheBound has 17 bytes of request line with its line
// end, 3 of "X: ", 76 of 'a' and 4 of line ends: 100, still accepted. OverTheBound has one 'a'
// more, 101, and gets 431.
constexpr std::size_t kMaxBytes = 100;

// What the reader must report for bytes. target is compared for every status, so a refused or
// incomplete head must give an empty one. requestLine is the first non-empty line as it came,
// without its line end, even when it is malformed.
struct HeadCase {
  const char* name;
  std::string bytes;
  int status;          // 0: still incomplete
  const char* target;  // for status 200
  const char* requestLine;
};

const HeadCase kCases[] = {
    {"Plain", "GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", 200, "/a?b=1", "GET /a?b=1 HTTP/1.1"},
    {"NoHeaders", "GET /a HTTP/1.1\r\n\r\n", 200, "/a", "GET /a HTTP/1.1"},
    {"BareLineFeeds", "GET /a HTTP/1.1\nHost: x\n\n", 200, "/a", "GET /a HTTP/1.1"},
    {"EmptyLinesBefore", "\r\n\n\r\nGET /a HTTP/1.1\r\n\r\n", 200, "/a", "GET /a HTTP/1.1"},
    {"HttpOneZero", "GET /a HTTP/1.0\r\n\r\n", 200, "/a", "GET /a HTTP/1.0"},
    {"HigherMinorVersion", "GET /a HTTP/1.9\r\n\r\n", 200, "/a", "GET /a HTTP/1.9"},
    {"HttpTwo", "GET /a HTTP/2.0\r\n\r\n", 505, "", "GET /a HTTP/2.0"},
    {"HttpZero", "GET /a HTTP/0.9\r\n\r\n", 505, "", "GET /a HTTP/0.9"},
    {"TwoDigitMinor", "GET /a HTTP/1.10\r\n\r\n", 400, "", "GET /a HTTP/1.10"},
    {"LowerCaseVersion", "GET /a http/1.1\r\n\r\n", 400, "", "GET /a http/1.1"},
    {"NoVersion", "GET /a\r\n\r\n", 400, "", "GET /a"},
    {"DoubleSpace", "GET  /a HTTP/1.1\r\n\r\n", 400, "", "GET  /a HTTP/1.1"},
    {"TrailingSpace", "GET /a HTTP/1.1 \r\n\r\n", 400, "", "GET /a HTTP/1.1 "},
    {"BareCarriageReturn", "GET /a\rb HTTP/1.1\r\n\r\n", 400, "", "GET /a\rb HTTP/1.1"},
    {"LoneCarriageReturnFirst", "\rGET /a HTTP/1.1\r\n\r\n", 400, "", "\rGET /a HTTP/1.1"},
    {"Post", "POST /a HTTP/1.1\r\n\r\n", 405, "", "POST /a HTTP/1.1"},
    {"Incomplete", "GET /a HTTP/1.1\r\nHost: x\r\n", 0, "", "GET /a HTTP/1.1"},
    {"OnlyEmptyLines", "\r\n\r\n\n", 0, "", ""},
    {"EndsInCarriageReturn", "GET /a HTTP/1.1\r\n\r", 0, "", "GET /a HTTP/1.1"},
    {"AtTheBound", "GET /a HTTP/1.1\r\nX: " + std::string(kMaxBytes - 24, 'a') + "\r\n\r\n", 200, "/a",
     "GET /a HTTP/1.1"},
    {"OverTheBound", "GET /a HTTP/1.1\r\nX: " + std::string(kMaxBytes - 23, 'a') + "\r\n\r\n", 431, "",
     "GET /a HTTP/1.1"},
    {"EmptyLinesCountTowardsTheBound", std::string(kMaxBytes, '\n') + "GET /a HTTP/1.1\r\n\r\n", 431, "", ""},
    {"EndlessLine", std::string(kMaxBytes + 1, 'G'), 431, "", ""},
};

// GoogleTest finds this through the namespace of HeadCase and prints the name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class RequestHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(RequestHead, ReadsTheSameInAnyPieces) {
  const HeadCase& c = GetParam();
  // Whole, then cut small: pieces of 1 split every CRLF, and a head of 19 bytes in pieces of 7
  // arrives as 7, 7 and 5.
  for (const std::size_t piece : {c.bytes.size(), std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    RequestHeadReader reader(kMaxBytes);
    bool done = false;
    // feed returns true for a refusal as well as for a complete head, so a refused case may end
    // before all its bytes are fed. substr shortens the last piece by itself.
    for (std::size_t at = 0; at < c.bytes.size() && !done; at += piece) done = reader.feed(c.bytes.substr(at, piece));
    EXPECT_EQ(done, c.status != 0) << "pieces of " << piece;
    EXPECT_EQ(reader.status(), c.status) << "pieces of " << piece;
    EXPECT_EQ(reader.target(), c.target) << "pieces of " << piece;
    if (c.status != 431) {
      EXPECT_EQ(reader.requestLine(), c.requestLine) << "pieces of " << piece;
    }
  }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Heads, RequestHead, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RequestHeadReader, TakesNothingOnceDone) {
  RequestHeadReader reader(kMaxBytes);
  EXPECT_TRUE(reader.feed("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n"));
  // Had this been read, its version would have turned the status into 505.
  EXPECT_TRUE(reader.feed("GET /c HTTP/2.0\r\n\r\n"));
  EXPECT_EQ(reader.status(), 200);
  EXPECT_EQ(reader.target(), "/a");
  RequestHeadReader copied = reader;  // the target is kept as offsets, not as a view
  // Gives the original a new state, so a copy that still pointed into the original's bytes would
  // no longer find its target.
  reader = RequestHeadReader(kMaxBytes);
  EXPECT_EQ(copied.target(), "/a");
}

}  // namespace
