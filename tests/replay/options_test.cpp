/*
 * Checks how command-line text becomes settings and options. One table feeds single --param texts
 * to parseParamSetting, another feeds whole command lines to parseOptions and looks for part of
 * the error message. The remaining tests look at what parseOptions stores and at the usage text.
 * The expected messages are matched as substrings, so their wording may grow around the quoted
 * part but not change within it.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

// One --param text and the setting it must give. With ok false the other fields are not looked at.
struct ParamCase {
  const char* text;
  bool ok;
  const char* key;
  int index;
  double value;
  // Empty for a parameter given by index; a parameter given by name has index 0 here, as its index
  // depends on the key and is found later.
  const char* name = "";
};

class ParamText : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParamText, Parses) {
  const ParamCase& c = GetParam();
  ParamSetting p;
  ASSERT_EQ(parseParamSetting(c.text, p), c.ok) << c.text;
  // A refused text promises nothing about the contents of p, so the comparison stops here.
  if (!c.ok) return;
  EXPECT_EQ(p.key, c.key);
  EXPECT_EQ(p.index, c.index);
  EXPECT_EQ(p.value, c.value);
  EXPECT_EQ(p.name, c.name);
}

// What stands before the = is an index or a name, with an optional key and colon in front. 9a
// fails as it is neither a number nor a name, K:1.5 as the index is not whole, and "K: a" for its
// space. The value must use up the rest of the text: -2e3 reads as -2000, 2y is refused.
INSTANTIATE_TEST_SUITE_P(Settings, ParamText,
                         ::testing::Values(ParamCase{"3=1.5", true, "", 3, 1.5},
                                           ParamCase{"VDVRS:0=5", true, "VDVRS", 0, 5},
                                           ParamCase{"VEGA:17=-2e3", true, "VEGA", 17, -2000},
                                           ParamCase{"VEGA:+8=+1", true, "VEGA", 8, 1}, ParamCase{"3", false, "", 0, 0},
                                           ParamCase{"=1", false, "", 0, 0}, ParamCase{":1=2", false, "", 0, 0},
                                           ParamCase{"1=", false, "", 0, 0}, ParamCase{"1=2y", false, "", 0, 0},
                                           ParamCase{"K:1.5=2", false, "", 0, 0}, ParamCase{"x=1", true, "", 0, 1, "x"},
                                           ParamCase{"SWINGRSI:signal_level=2", true, "SWINGRSI", 0, 2, "signal_level"},
                                           ParamCase{"_a9=-1", true, "", 0, -1, "_a9"},
                                           ParamCase{"9a=1", false, "", 0, 0}, ParamCase{"a-b=1", false, "", 0, 0},
                                           ParamCase{"K: a=1", false, "", 0, 0}, ParamCase{"K:=1", false, "", 0, 0}));

// Arguments without the program name, and a part of the error they must give.
struct ArgsCase {
  std::vector<const char*> args;
  const char* error;  // empty: accepted
};

class Args : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(Args, AreCheckedTogether) {
  // argv[0] is the program's name, so the case's arguments start at index 1. The casts only fit
  // the char** signature; string literals must not be written to.
  std::vector<char*> argv{const_cast<char*>("qvr-replay")};
  for (const char* a : GetParam().args) argv.push_back(const_cast<char*>(a));
  Options o;
  bool help = false;
  std::string error;
  // The vector has no null pointer at its end as a real argv does, so the count is the only bound.
  const bool ok = parseOptions(static_cast<int>(argv.size()), argv.data(), o, help, error);
  const std::string expected = GetParam().error;
  // The error text is printed when the outcome differs, which shows why a line meant to be
  // accepted was refused.
  EXPECT_EQ(ok, expected.empty()) << error;
  if (!expected.empty()) {
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

// Accepted lines and refused ones side by side. --updates -1 shows that an option's value may
// begin with a dash: it is taken as the value and then refused for its range, as is 10001.
// --key=STATICPCL shows the joined form, and --version passes without a bars file.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Args,
    ::testing::Values(ArgsCase{{"--key", "STATICPCL", "b.csv"}, ""}, ArgsCase{{"--all", "out", "b.csv"}, ""},
                      ArgsCase{{"--list"}, ""}, ArgsCase{{"--list", "--json", "--build", "early"}, ""},
                      ArgsCase{{"--key", "STATICPCL", "--updates", "4", "-"}, ""},
                      ArgsCase{{"b.csv"}, "one of --key, --all or --list"},
                      ArgsCase{{"--key", "STATICPCL"}, "no bars file"},
                      ArgsCase{{"--key", "STATICPCL", "--all", "d", "b.csv"}, "exclude each other"},
                      ArgsCase{{"--key", "STATICPCL", "--json", "b.csv"}, "--json goes with --list"},
                      ArgsCase{{"--all", "d", "--outputs", "0", "b.csv"}, "--outputs goes with --key"},
                      ArgsCase{{"--key", "STATICPCL", "--updates", "-1", "b.csv"}, "--updates takes"},
                      ArgsCase{{"--key", "STATICPCL", "--updates", "10001", "b.csv"}, "--updates takes"},
                      ArgsCase{{"--key", "STATICPCL", "--param", "1", "b.csv"}, "--param takes"},
                      ArgsCase{{"--key", "STATICPCL", "--frobnicate", "b.csv"}, "unknown option --frobnicate"},
                      ArgsCase{{"--key", "STATICPCL", "a.csv", "b.csv"}, "more than one bars file"},
                      ArgsCase{{"--key"}, "option --key needs a value"},
                      ArgsCase{{"--key", "STATICPCL", "--param"}, "option --param needs a value"},
                      ArgsCase{{"--key=STATICPCL", "--param", "0=1", "--param", "1=2", "b.csv"}, ""},
                      ArgsCase{{"--key", "STATICPCL", "--frobnicate=1", "b.csv"}, "unknown option --frobnicate"},
                      ArgsCase{{"--version", "--key", "X"}, ""},
                      ArgsCase{{"--key", "K", "--volume-split", "close-location", "b.csv"}, ""},
                      ArgsCase{{"--key", "K", "--volume-split", "even", "b.csv"},
                               "--volume-split takes volume1 or close-location, got 'even'"}));

// Each --param is one setting, kept in order; it never takes the bars file.
TEST(Options, ParamsAreTakenOneEach) {
  // If --param took every following word, the second setting or b.csv would be swallowed; two
  // settings and a separate csv show that it stops after one.
  std::vector<const char*> args{"qvr-replay", "--key", "K", "--param", "0=1", "--param", "K:x=2", "b.csv"};
  Options o;
  bool help = false;
  std::string error;
  ASSERT_TRUE(parseOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()), o, help, error)) << error;
  ASSERT_EQ(o.params.size(), 2u);
  EXPECT_EQ(o.params[0].value, 1);
  EXPECT_EQ(o.params[1].name, "x");
  EXPECT_EQ(o.csv, "b.csv");
}

// The usage text comes from the option definitions: every option parseOptions
// takes is in it, and lines stay within 100 columns.
TEST(Options, UsageNamesEveryOption) {
  std::ostringstream out;
  printUsage(out);
  const std::string text = out.str();
  // Options that take a value are searched with its placeholder, so the usage has to show both
  // side by side.
  for (const char* option :
       {"--key KEY", "--all DIR", "--list", "--json", "--symbol TEXT", "--param P=V", "--outputs LIST", "--updates K",
        "--volume-split HOW", "--strict", "--library PATH", "--build NAME", "--version", "--help"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  // The names of the builds must appear just as buildNameList joins them.
  EXPECT_NE(text.find(buildNameList()), std::string::npos);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 100u) << line;
  std::vector<const char*> args{"qvr-replay", "--help"};
  Options o;
  bool help = false;
  std::string error;
  // --help alone is accepted, though it names neither a key nor a bars file; the caller learns of
  // it through the flag.
  EXPECT_TRUE(parseOptions(2, const_cast<char**>(args.data()), o, help, error));
  EXPECT_TRUE(help);
}

}  // namespace
