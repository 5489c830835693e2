/*
 * Checks how paramsForKey turns the --param settings of a command line into index and value pairs
 * for one key. The flag after the settings tells whether a setting without a key is allowed: true
 * stands for a run of a single key, false for a run of all keys. Good settings are compared as
 * whole lists, bad ones by a part of the error message.
 */
#include "replay.h"

#include <gtest/gtest.h>

namespace {

using Params = std::vector<std::pair<int, double>>;

// The result of findKey is dereferenced unchecked, so the name must be in the full build's
// catalog.
const qvr::KeyInfo& key(const char* name) { return *qvr::findKey(qvr::Build::Full, name); }

ParamSetting setting(const char* k, int index, double value) { return ParamSetting{k, index, value, ""}; }
// The index 0 is only a filler here; a setting with a name is resolved through the key's table.
ParamSetting named(const char* k, const char* name, double value) { return ParamSetting{k, 0, value, name}; }

TEST(ParamsForKey, SingleKeyTakesPlainAndOwnSettingsInOrder) {
  Params p;
  std::string error;
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("VDVRS"),
                           {setting("", 0, 5), setting("VDVRS", 4, 7), setting("", 0, 6)}, true, p, error))
      << error;
  // Parameter 0 stays in the list twice, in the order given; settings are not merged.
  EXPECT_EQ(p, (Params{{0, 5}, {4, 7}, {0, 6}}));
}

TEST(ParamsForKey, AllModePicksEachKeysOwn) {
  const std::vector<ParamSetting> s{setting("VDVRS", 1, 3), setting("VIXDIFF", 2, 4), setting("VDVRS", 2, 9)};
  Params p;
  std::string error;
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("VDVRS"), s, false, p, error)) << error;
  // The setting for VIXDIFF is passed over without an error. The same p is used for the next calls
  // and must then hold their settings alone, so each call replaces its contents.
  EXPECT_EQ(p, (Params{{1, 3}, {2, 9}}));
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("VIXDIFF"), s, false, p, error)) << error;
  EXPECT_EQ(p, (Params{{2, 4}}));
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("STATICPCL"), s, false, p, error)) << error;
  EXPECT_TRUE(p.empty());
}

TEST(ParamsForKey, NamesStandForTheirIndexes) {
  Params p;
  std::string error;
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("SWINGMAP"),
                           {named("", "signal_level", 1), setting("", 0, 50), named("SWINGMAP", "end_swing", 3)}, true,
                           p, error))
      << error;
  // Names and indexes mix and keep their order: signal_level is 4 in this key, end_swing 2.
  EXPECT_EQ(p, (Params{{4, 1}, {0, 50}, {2, 3}}));
  ASSERT_TRUE(paramsForKey(qvr::Build::Full, key("WALLIND"),
                           {named("SWINGMAP", "end_swing", 3), named("WALLIND", "signal_level", 2)}, false, p, error))
      << error;
  // The same name, signal_level, is index 2 in WALLIND, so a name has to be looked up in the key's
  // own table.
  EXPECT_EQ(p, (Params{{2, 2}}));
}

// One setting that must be refused for the given key, and a part of the message.
struct BadCase {
  const char* key;
  ParamSetting setting;
  bool plainAllowed;
  const char* error;
};

class BadParams : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadParams, AreRejected) {
  const BadCase& c = GetParam();
  Params p;
  std::string error;
  EXPECT_FALSE(paramsForKey(qvr::Build::Full, key(c.key), {c.setting}, c.plainAllowed, p, error));
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// A setting for another known key, RATIO, is an error where plain settings are allowed, while a
// run of all keys passes it over. An unknown key is an error in both. Keys and parameter names are
// case-sensitive: vega and Signal_level are refused.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadParams,
    ::testing::Values(
        BadCase{"STATICPCL", {"", 0, 1, ""}, true, "key STATICPCL has no parameter 0"},
        BadCase{"VEGA", {"", 2, 1, ""}, true, "key VEGA has no parameter 2"},
        BadCase{"VEGA", {"VEGA", 12, 1, ""}, false, "key VEGA has no parameter 12"},
        BadCase{"VEGA", {"", 0, 1, ""}, false, "with --all, name the key"},
        BadCase{"VEGA", {"NOPE", 0, 1, ""}, false, "unknown key 'NOPE'"},
        BadCase{"VEGA", {"vega", 0, 1, ""}, true, "unknown key 'vega'"},
        BadCase{"VEGA", {"RATIO", 0, 1, ""}, true, "parameter for RATIO, but the key is VEGA"},
        BadCase{"STATICPCL", {"", 0, 1, "length"}, true, "key STATICPCL has no parameter 'length'"},
        BadCase{"SWINGMAP", {"SWINGMAP", 0, 1, "Signal_level"}, false, "key SWINGMAP has no parameter 'Signal_level'"},
        BadCase{"VEGA", {"", 0, 1, "x"}, false, "--param 'x'=...: with --all, name the key"}));

TEST(ParamsForKey, EarlyBuildHasItsOwnVegaRows) {
  // Parameter 17 exists in the full build's VEGA and not in the early build's.
  Params p;
  std::string error;
  EXPECT_TRUE(paramsForKey(qvr::Build::Full, key("VEGA"), {setting("", 17, 0)}, true, p, error));
  // The key's row must come from the same build as the first argument, hence the lookup in the
  // early catalog rather than through key().
  EXPECT_FALSE(
      paramsForKey(qvr::Build::Early, *qvr::findKey(qvr::Build::Early, "VEGA"), {setting("", 17, 0)}, true, p, error));
}

}  // namespace
