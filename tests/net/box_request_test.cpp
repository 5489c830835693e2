/*
 * Pins how the request URL is built: the number of boxes a line picks the path, and the symbol is
 * percent-encoded into the query ahead of the interval.
 */
#include "net/box_request.h"

#include <gtest/gtest.h>

namespace qvr {
namespace {

TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
  struct Case {
    std::string text;
    const char* encoded;
  };
  // Encoding goes byte by byte with uppercase hex digits, so the two bytes C3 A9 become %C3%A9. A
  // space becomes %20, and a literal plus becomes %2B.
  const Case cases[] = {
      {"ES", "ES"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"<unk>", "%3Cunk%3E"},
      {"a b&c=d?e/f#g%h+i", "a%20b%26c%3Dd%3Fe%2Ff%23g%25h%2Bi"},
      {"\xC3\xA9\xFF", "%C3%A9%FF"},
      {std::string("\x01\x7F", 2), "%01%7F"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(percentEncode(c.text), c.encoded) << c.text;
}

TEST(BoxRequestUrl, PutsTheSymbolThenTheIntervalIntoTheQuery) {
  EXPECT_EQ(boxRequestUrl("boxes.example:8080", "/test/box2.php", "ES", 1),
            "http://boxes.example:8080/test/box2.php?symbol=ES&interval=1");
  EXPECT_EQ(boxRequestUrl("127.0.0.1", "/test/box.php", "<unk>", 4),
            "http://127.0.0.1/test/box.php?symbol=%3Cunk%3E&interval=4");
  EXPECT_EQ(boxRequestUrl("h", "/p", "", 23), "http://h/p?symbol=&interval=23");
}

TEST(BoxRequestPath, FollowsTheBoxesALine) {
  EXPECT_EQ(boxRequestPath(5), "/test/box2.php");
  EXPECT_EQ(boxRequestPath(1), "/test/box.php");
}

}  // namespace
}  // namespace qvr
