/*
 * Checks the text and JSON listings of the key catalog against the catalog itself. Each test runs
 * once per build and prints into a string stream, or reads the catalog directly to check the form
 * of its texts. The text listing is searched block by block, the JSON is parsed and compared field
 * by field. Expected values come from the same tables the listings are printed from, so a new key
 * needs no change here as long as its texts keep to the form required below.
 */
#include "catalog_listing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "output_columns.h"
#include "warmup_text.h"

namespace {

class Listing : public ::testing::TestWithParam<qvr::Build> {};

TEST_P(Listing, TextNamesEveryKeyParameterAndOutput) {
  std::ostringstream out;
  printCatalogText(out, GetParam());
  const std::string text = out.str();
  for (const qvr::KeyInfo& k : qvr::keyCatalog(GetParam())) {
    // The leading newline ties the key to the start of a line, so a key that ends another key's
    // name is not found inside it.
    const size_t at = text.find("\n" + std::string(k.key) + " (" + k.className + ")\n  " + k.description + "\n");
    ASSERT_NE(at, std::string::npos) << k.key;
    // A key's block runs to the next blank line. For the last key find may give npos, and the huge
    // length that results is cut by substr to the end of the text.
    const std::string row = text.substr(at, text.find("\n\n", at + 1) - at);
    EXPECT_NE(row.find("\n  builds: full single-box standard early\n"), std::string::npos) << k.key;
    // Compares two truths: the label must be there exactly when the key has differences. With an
    // empty text the search is for the bare label, which must then be absent.
    EXPECT_EQ(row.find("build differences: " + std::string(k.buildDifferences)) != std::string::npos,
              *k.buildDifferences != '\0')
        << k.key;
    for (const auto& p : k.params) EXPECT_NE(row.find(p.name), std::string::npos) << k.key << " " << p.name;
    const std::string outputs = row.substr(row.find("\n  outputs:\n"));
    for (const auto& o : k.outputs) {
      // The spaces on both sides make this a whole-word search: P is not found in PO.
      const size_t name = outputs.find(" " + std::string(o.name) + " ");
      ASSERT_NE(name, std::string::npos) << k.key << " " << o.name;
      // Skips the padding after the name; from there to the end of the line must be the meaning
      // and nothing else.
      const size_t meaning = outputs.find_first_not_of(' ', name + 1 + std::string(o.name).size());
      EXPECT_EQ(outputs.substr(meaning, outputs.find('\n', meaning) - meaning), o.meaning) << k.key << " " << o.name;
    }
  }
}

// Every text is one line, and every meaning ends in its unit after a comma.
TEST_P(Listing, EveryKeyAndOutputIsDescribed) {
  for (const qvr::KeyInfo& k : qvr::keyCatalog(GetParam())) {
    const std::string description = k.description;
    EXPECT_GT(description.size(), 40u) << k.key;
    EXPECT_EQ(description.find('\n'), std::string::npos) << k.key;
    EXPECT_EQ(std::string(k.buildDifferences).find('\n'), std::string::npos) << k.key;
    for (const auto& o : k.outputs) {
      const std::string meaning = o.meaning;
      // The last comma is taken because the meaning may hold others; the two checks below want
      // text on both sides of it.
      const size_t comma = meaning.rfind(", ");
      ASSERT_NE(comma, std::string::npos) << k.key << " " << o.name;
      EXPECT_GT(comma, 0u) << k.key << " " << o.name;
      EXPECT_LT(comma + 2, meaning.size()) << k.key << " " << o.name;
      EXPECT_EQ(meaning.find('\n'), std::string::npos) << k.key << " " << o.name;
    }
  }
}

// The JSON, parsed, holds every row of the key table as it is, in table order.
TEST_P(Listing, JsonHoldsTheKeyTable) {
  std::ostringstream out;
  printCatalogJson(out, GetParam());
  // parse throws on malformed JSON, which fails the test before any field is compared.
  const nlohmann::json json = nlohmann::json::parse(out.str());
  EXPECT_EQ(json["build"], qvr::buildName(GetParam()));
  const auto& catalog = qvr::keyCatalog(GetParam());
  ASSERT_EQ(json["keys"].size(), catalog.size());
  for (size_t i = 0; i < catalog.size(); ++i) {
    const qvr::KeyInfo& k = catalog[i];
    const nlohmann::json& row = json["keys"][i];
    EXPECT_EQ(row["key"], k.key);
    EXPECT_EQ(row["class"], k.className);
    EXPECT_EQ(row["description"], k.description);
    // The same four builds are expected for each key, in this order, since JSON arrays compare by
    // position.
    EXPECT_EQ(row["builds"], nlohmann::json({"full", "single-box", "standard", "early"})) << k.key;
    EXPECT_EQ(row["build_differences"], k.buildDifferences);
    ASSERT_EQ(row["outputs"].size(), k.outputs.size()) << k.key;
    for (size_t j = 0; j < k.outputs.size(); ++j) {
      const qvr::OutputInfo& o = k.outputs[j];
      const nlohmann::json& output = row["outputs"][j];
      EXPECT_EQ(output["first"], o.first) << k.key;
      EXPECT_EQ(output["last"], o.last) << k.key;
      EXPECT_EQ(output["name"], o.name) << k.key;
      EXPECT_EQ(output["meaning"], o.meaning) << k.key;
      EXPECT_EQ(output["constant"], o.constant) << k.key;
      EXPECT_EQ(output["warmup"]["event"], warmupEventName(o.warmup.event)) << k.key << " " << o.name;
      EXPECT_EQ(output["warmup"]["text"], warmupText(k, o.warmup)) << k.key << " " << o.name;
    }
    ASSERT_EQ(row["params"].size(), k.params.size()) << k.key;
    for (size_t j = 0; j < k.params.size(); ++j) {
      const qvr::ParamInfo& p = k.params[j];
      const nlohmann::json& param = row["params"][j];
      EXPECT_EQ(param["index"], p.index) << k.key;
      EXPECT_EQ(param["name"], p.name) << k.key;
      EXPECT_EQ(param["note"], p.note) << k.key;
      // Numbers are exact, and whole ones integers, as Python reads them.
      if (p.hasDefault) {
        EXPECT_EQ(param["default"].get<double>(), p.defaultValue) << k.key << " " << p.name;
        // A default of 14.0 has to be printed as 14, one of 0.5 as a fraction; the cast back to
        // double tells the two apart.
        EXPECT_EQ(param["default"].is_number_integer(), p.defaultValue == static_cast<int64_t>(p.defaultValue));
      } else {
        EXPECT_TRUE(param["default"].is_null()) << k.key << " " << p.name;
      }
      // A limit printed as null is not compared; one printed as a number must equal the table's
      // exactly.
      if (!param["low"].is_null()) EXPECT_EQ(param["low"].get<double>(), p.low) << k.key << " " << p.name;
      if (!param["high"].is_null()) EXPECT_EQ(param["high"].get<double>(), p.high) << k.key << " " << p.name;
    }
    std::vector<OutputColumn> columns;
    std::string error;
    // An empty selection stands for all outputs of the key, so the listed columns are held to
    // those the replay writes by default.
    ASSERT_TRUE(selectOutputColumns(k, "", columns, error));
    ASSERT_EQ(row["columns"].size(), columns.size()) << k.key;
    for (size_t j = 0; j < columns.size(); ++j)
      EXPECT_EQ(row["columns"][j], nlohmann::json({{"index", columns[j].index}, {"name", columns[j].name}})) << k.key;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Listing, ::testing::ValuesIn(qvr::kAllBuilds), [](const auto& info) {
  std::string n(qvr::buildName(info.param));
  // GoogleTest allows only letters, digits and underscores in these names, so single-box becomes
  // single_box.
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

}  // namespace
