/*
 * Checks the way from one reply line to stored box levels in three layers: splitting at a
 * delimiter, reading a number from the front of a field, and filling boxes from groups of four
 * fields. Number reading is held against a table and against a classic-locale stream, bit for bit.
 * The line tests go through parseBoxLine and then read the storage behind the slots; several
 * prefill it with -9, so that an untouched box can be told from one that received zeros.
 */
#include "net/box_line_parser.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/box_storage.h"

namespace qvr {
namespace {

// splitFields fills storage the caller has sized and returns how many fields it wrote, so the
// vector is cut to that count. The views are copied into strings before returning, while the text
// they point into still exists.
std::vector<std::string> fieldsOf(std::string_view text, char delimiter, std::size_t room = 32) {
  std::vector<std::string_view> fields(room);
  fields.resize(splitFields(text, delimiter, fields));
  return {fields.begin(), fields.end()};
}

TEST(SplitFields, DropsEmptyRunsAndKeepsOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"", {}},
      {":", {}},
      {":::", {}},
      {"a", {"a"}},
      {"a:b:c", {"a", "b", "c"}},
      {"::a::b:", {"a", "b"}},
      {":a:", {"a"}},
      {"1.5: 2 :x\r", {"1.5", " 2 ", "x\r"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldsOf(c.text, ':'), c.fields) << '"' << c.text << '"';
}

TEST(SplitFields, StopsWhenTheRoomIsFull) {
  // With room for two, "c" and "d" are dropped rather than joined to the last field.
  EXPECT_EQ(fieldsOf("a:b:c:d", ':', 2), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fieldsOf("a,b", ','), (std::vector<std::string>{"a", "b"}));
}

// The number a classic-locale stream extraction of a double stores into a
// zeroed variable (a field of nothing but white space leaves it untouched).
double streamExtraction(const std::string& text) {
  std::istringstream in(text);
  // The stream starts with the global locale, so the classic one must be set before the extraction
  // for the reference to stay fixed.
  in.imbue(std::locale::classic());
  double value = 0.0;
  in >> value;
  return value;
}

// Compares bits because == treats 0.0 and -0.0 as equal, which would hide a lost sign.
bool sameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ParseNumber, ReadsTheFrontOfTheField) {
  struct Case {
    const char* field;
    double value;
  };
  // An exponent that is begun but has no digits spoils the whole number: "1e" gives 0, not 1. A
  // complete one followed by other text is kept, so "1e5.3" gives 1e5. Overflow clamps to the
  // largest finite double with its sign.
  const Case cases[] = {
      {"1.5", 1.5},         {"  3", 3.0},      {"\t\r\n4", 4.0},
      {"4\r", 4.0},         {"12.5abc", 12.5}, {"1,5", 1.0},
      {"-2.25", -2.25},     {"+7", 7.0},       {".5", 0.5},
      {"5.", 5.0},          {"-.5", -0.5},     {"00012", 12.0},
      {"1e3", 1000.0},      {"1E+2", 100.0},   {"25e-1", 2.5},
      {"1.e2", 100.0},      {"1e5e3", 1e5},    {"1e5.3", 1e5},
      {"1..2", 1.0},        {"1.2.3", 1.2},    {"0x10", 0.0},
      {"1.5 2", 1.5},       {"", 0.0},         {"abc", 0.0},
      {"+", 0.0},           {"-", 0.0},        {".", 0.0},
      {"e5", 0.0},          {".e5", 0.0},      {"--1", 0.0},
      {"+-1", 0.0},         {"- 1", 0.0},      {"inf", 0.0},
      {"nan", 0.0},         {"1e", 0.0},       {"1.5e+", 0.0},
      {"2e-", 0.0},         {"1e+-5", 0.0},    {"1e999", DBL_MAX},
      {"-1e999", -DBL_MAX}, {"1e-400", 0.0},   {"1.7976931348623159e308", DBL_MAX},
  };
  for (const Case& c : cases) EXPECT_TRUE(sameDouble(parseNumber(c.field), c.value)) << '"' << c.field << '"';
  // Underflow to zero keeps the minus sign.
  EXPECT_TRUE(std::signbit(parseNumber("-1e-400")));
  EXPECT_TRUE(std::signbit(parseNumber("-0")));
  EXPECT_EQ(parseNumber("1e-310"), 1e-310);  // subnormals come through
}

TEST(ParseNumber, AgreesWithTheClassicStreamOnEveryInput) {
  // The two 2.47e-324 entries lie on either side of half the smallest subnormal, so one rounds to
  // zero and the other up. The 1 with 400 zeros and e-400 equals 1, which fails if the digits
  // overflow before the exponent is applied.
  std::vector<std::string> inputs = {"1.5",
                                     "1e",
                                     "1.5e+",
                                     "+.e",
                                     "0.e1",
                                     "1e-320",
                                     "4.9e-324",
                                     "2.4703282292062327e-324",
                                     "2.4703282292062328e-324",
                                     "1e308",
                                     "1.7976931348623158e308",
                                     "123456789012345678901234567890",
                                     "0.000000000000000000000000000001e-300",
                                     std::string(400, '9'),
                                     "0." + std::string(400, '0') + "1",
                                     "1" + std::string(400, '0') + "e-400",
                                     "1e" + std::string(30, '9'),
                                     "1e-" + std::string(30, '9'),
                                     "\v7",
                                     "\f8",
                                     " \t-3.25e1xyz"};
  // Short random texts from the characters that matter to the number grammar.
  std::mt19937 random(20240611);
  const std::string alphabet = "0123456789+-.eE :,x\r\t";
  for (int i = 0; i < 20000; ++i) {
    // Lengths run from 0 to 8, so empty texts occur too. The fixed seed makes a failure
    // repeatable.
    std::string s(random() % 9, ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    inputs.push_back(s);
  }
  for (const std::string& s : inputs)
    ASSERT_TRUE(sameDouble(parseNumber(s), streamExtraction(s))) << '"' << s << "\" gives " << parseNumber(s);
}

TEST(ParseNumber, IgnoresTheGlobalLocale) {
  // A locale with a decimal comma must not change how "1.5" is read.
  struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale takes ownership of the facet, so there is no delete here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  const double value = parseNumber("1.5");
  // Restored before the check, so that the comma does not leak into later tests.
  std::locale::global(previous);
  EXPECT_EQ(value, 1.5);
}

using test::FiveBoxes;
using test::OneBox;

TEST(ParseBoxLine, FiveBoxesALine) {
  FiveBoxes b;
  // Three levels and a marker make one box, so box k starts at field 4k: box 4 takes fields 16 to
  // 19, here 41:42:43:5.
  parseBoxLine("1.5:2.5:3.5:4:11:12:13:1:21:22:23:2:31:32:33:3:41:42:43:5", b.slots());
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1.5, 2.5, 3.5}));
  EXPECT_EQ(b.markers, (std::array<int32_t, 5>{4, 1, 2, 3, 5}));
  EXPECT_EQ(b.levels[1], (std::array<double, 3>{11, 12, 13}));
  EXPECT_EQ(b.levels[4], (std::array<double, 3>{41, 42, 43}));
}

TEST(ParseBoxLine, TheMarkerDecidesWhetherABoxIsCopied) {
  struct Case {
    const char* marker;
    bool copied;
    int32_t stored;
  };
  // The marker is tested as a double before it is cut to an integer. That is why 0.5 copies the
  // box though 0 is stored, while -0.5 does not. Values above the int32_t range are stored as
  // INT32_MAX.
  const Case cases[] = {
      {"2.9", true, 2},
      {"0.5", true, 0},
      {"1", true, 1},
      {"7x", true, 7},
      {"0", false, 0},
      {"-1", false, 0},
      {"abc", false, 0},
      {"-0.5", false, 0},
      {"1e999", true, INT32_MAX},
      {"2147483647.9", true, INT32_MAX},
      {"2147483648", true, INT32_MAX},
      {"1e-300", true, 0},
  };
  for (const Case& c : cases) {
    OneBox b = OneBox::filledWith(-9.0, -9);
    parseBoxLine(std::string("1:2:3:") + c.marker, b.slots());
    if (c.copied) {
      EXPECT_EQ(b.markers[0], c.stored) << c.marker;
      EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3})) << c.marker;
    } else {
      EXPECT_EQ(b.markers[0], -9) << c.marker;
      EXPECT_EQ(b.levels[0], (std::array<double, 3>{-9, -9, -9})) << c.marker;
    }
  }
}

TEST(ParseBoxLine, LevelsThatAreNotNumbersStoreZero) {
  OneBox b = OneBox::filledWith(-9.0, -9);
  // Only the marker can hold a box back; "x" as a level overwrites the -9 with 0.
  parseBoxLine("x:12.5abc:1,5:3", b.slots());
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{0.0, 12.5, 1.0}));
  EXPECT_EQ(b.markers[0], 3);
}

TEST(ParseBoxLine, PositionsCountOnlyNonEmptyFields) {
  FiveBoxes b;
  parseBoxLine("::1::2:::3:4:::5:6:7:8\r", b.slots());
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(b.markers[0], 4);
  EXPECT_EQ(b.levels[1], (std::array<double, 3>{5, 6, 7}));
  EXPECT_EQ(b.markers[1], 8);  // "8\r": the carriage return ends the number
}

TEST(ParseBoxLine, FieldsBeyondTheLastBoxAreIgnored) {
  FiveBoxes five;
  parseBoxLine("0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:0:41:42:43:5:91:92:93:9", five.slots());
  EXPECT_EQ(five.markers[4], 5);
  EXPECT_EQ(five.levels[4], (std::array<double, 3>{41, 42, 43}));
  EXPECT_EQ(five.markers[0], 0);

  // The limit comes from the slots passed in, not from the line: the same eight fields would fill
  // two of five boxes.
  OneBox one;
  parseBoxLine("1:2:3:4:5:6:7:8", one.slots());
  EXPECT_EQ(one.levels[0], (std::array<double, 3>{1, 2, 3}));
  EXPECT_EQ(one.markers[0], 4);
}

TEST(ParseBoxLine, ABoxWhoseMarkerIsMissingIsLeftAlone) {
  // The trailing colon in "1:2:3:" adds no field, so the marker is still missing. The last line
  // completes box 0 and leaves box 1 with levels only.
  for (const char* line : {"", "\r", "1", "1:2:3", "1:2:3:", "5:6:7:1:8:9:10"}) {
    FiveBoxes b = FiveBoxes::filledWith(-9.0, -9);
    parseBoxLine(line, b.slots());
    const bool firstCopied = std::string_view(line).starts_with("5:6:7:1");
    for (std::size_t k = 0; k < 5; ++k) {
      if (k == 0 && firstCopied) {
        EXPECT_EQ(b.levels[0], (std::array<double, 3>{5, 6, 7}));
        continue;
      }
      EXPECT_EQ(b.markers[k], -9) << '"' << line << "\" box " << k;
      EXPECT_EQ(b.levels[k], (std::array<double, 3>{-9, -9, -9})) << '"' << line << "\" box " << k;
    }
  }
}

TEST(ParseBoxLine, ALaterLineOverwritesOnlyTheBoxesItMarks) {
  FiveBoxes b;
  parseBoxLine("1:1:1:1:2:2:2:2:0:0:0:0:0:0:0:0:0:0:0:0", b.slots());
  // Box 0 has marker 0 here, so its nines are ignored and the ones from the first line stay.
  parseBoxLine("9:9:9:0:7:7:7:3:0:0:0:0:0:0:0:0:0:0:0:0", b.slots());
  EXPECT_EQ(b.levels[0], (std::array<double, 3>{1, 1, 1}));
  EXPECT_EQ(b.markers[0], 1);
  EXPECT_EQ(b.levels[1], (std::array<double, 3>{7, 7, 7}));
  EXPECT_EQ(b.markers[1], 3);
}

}  // namespace
}  // namespace qvr
