// The seven entry points as a host sees them: ids, keys, unknown ids.
#include <climits>
#include <cmath>
#include <cstring>

#include "core/catalog.h"
#include "host_library.h"

namespace qvr::host {
namespace {

class Interface : public EachBuild {};

TEST_P(Interface, IdsStartAt35AndUnknownKeysConsumeNone) {
  // Exact ids can be expected only from a private copy; in the shared library earlier tests have
  // already used some.
  const QvrLibrary lib = freshLibraryCopy(GetParam());
  EXPECT_EQ(lib.test(), 1.2345);  // before any instance exists
  for (const char* key : {"staticpcl", "STATICPCL ", " STATICPCL", "", "STATIC", "STATICPCLX"})
    EXPECT_EQ(lib.init("host", key, "SYM"), -1) << '"' << key << '"';
  EXPECT_EQ(lib.init("host", nullptr, "SYM"), -1);
  EXPECT_EQ(lib.init("host", "STATICPCL", "SYM"), 35);
  EXPECT_EQ(lib.init(nullptr, "STATICPCL", nullptr), 36);
  EXPECT_EQ(lib.init("host", "nope", nullptr), -1);
  // The refused key just before took no number, so this follows 36 directly. A symbol of 5000
  // characters is accepted.
  EXPECT_EQ(lib.init("host", "STATICPCL", std::string(5000, 'x').c_str()), 37);
  EXPECT_EQ(lib.test(), 1.2345);
}

TEST_P(Interface, AnIdThatNamesNoInstanceAnswersAsTabulated) {
  const QvrLibrary lib = freshLibraryCopy(GetParam());
  const int live = lib.init("host", "STATICPCL", "SYM");
  ASSERT_EQ(live, 35);
  // 34 and 36 are the direct neighbours of the only live id.
  for (int id : {0, -1, 34, 36, 1000, INT_MIN, INT_MAX}) {
    EXPECT_EQ(lib.setBar(id, 1, 20200101, 930, 1, 2, 0.5, 1.5, 10, 5), -1) << id;
    // 0 is also what a live instance answers here, so this call does not reveal an unknown id;
    // setBar does, with -1.
    EXPECT_EQ(lib.setBarNoCalc(id, 1, 20200101, 930, 1, 2, 0.5, 1.5, 10, 5), 0) << id;
    EXPECT_EQ(lib.setParameter(id, 0, 1.0), 0) << id;
    EXPECT_EQ(lib.value(id, 0), 0.0) << id;
    EXPECT_EQ(lib.error(id), nullptr) << id;
  }
  EXPECT_EQ(lib.setParameter(live, 12345, std::nan("")), 1);  // an ignored index still answers 1
  EXPECT_EQ(lib.setBarNoCalc(live, 1, 20200101, 930, 1, 2, 0.5, 1.5, 10, 5), 0);
}

TEST_P(Interface, StatusTextSaysNoErrorAndStaysPut) {
  const int id = lib().init("host", "STATICPCL", "SYM");
  ASSERT_GE(id, 35);
  const char* text = lib().error(id);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "no error");
  lib().setBar(id, 1, 20200101, 930, 1, 2, 0.5, 1.5, 10, 5);
  // EXPECT_EQ on char pointers compares addresses, where EXPECT_STREQ above compares characters:
  // the text must stay at the same place after a bar. The next check wants another address for
  // another instance.
  EXPECT_EQ(lib().error(id), text);
  EXPECT_NE(lib().error(lib().init("host", "STATICPCL", "SYM")), text);
}

TEST_P(Interface, EveryKeyOfTheTableIsCompared) {
  // Served keys give ids; the comparison is exact, so a neighbour of a key is never it.
  for (const KeyInfo& row : keyCatalog(GetParam())) {
    // The lower-case check relies on each key having at least one capital letter; a key without
    // one would come out unchanged and be served.
    std::string lower = row.key;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lib().init("host", lower.c_str(), nullptr), -1) << lower;
    EXPECT_EQ(lib().init("host", (std::string(row.key) + " ").c_str(), nullptr), -1) << row.key;
  }
}

QVR_INSTANTIATE_FOR_EACH_BUILD(Interface);

}  // namespace
}  // namespace qvr::host
