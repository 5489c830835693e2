#include "catalog_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output_columns.h"
#include "warmup_text.h"

namespace {

class Listing : public ::testing::TestWithParam<qvr::Build> {};

std::string jsonText(const char* s) {
  std::string out = "\"";
  for (const char* p = s; *p; ++p) {
    if (*p == '"' || *p == '\\') out += '\\';
    out += *p;
  }
  return out + "\"";
}

TEST_P(Listing, TextNamesEveryKeyParameterAndOutput) {
  std::ostringstream out;
  printCatalogText(out, GetParam());
  const std::string text = out.str();
  for (const qvr::KeyInfo& k : qvr::keyCatalog(GetParam())) {
    const size_t at = text.find("\n" + std::string(k.key) + " (" + k.className + ")\n  " + k.description + "\n");
    ASSERT_NE(at, std::string::npos) << k.key;
    const std::string row = text.substr(at, text.find("\n\n", at + 1) - at);
    EXPECT_NE(row.find("\n  builds: full single-box standard early\n"), std::string::npos) << k.key;
    EXPECT_EQ(row.find("build differences: " + std::string(k.buildDifferences)) != std::string::npos,
              *k.buildDifferences != '\0')
        << k.key;
    for (const auto& p : k.params) EXPECT_NE(row.find(p.name), std::string::npos) << k.key << " " << p.name;
    const std::string outputs = row.substr(row.find("\n  outputs:\n"));
    for (const auto& o : k.outputs) {
      const size_t name = outputs.find(" " + std::string(o.name) + " ");
      ASSERT_NE(name, std::string::npos) << k.key << " " << o.name;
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
      const size_t comma = meaning.rfind(", ");
      ASSERT_NE(comma, std::string::npos) << k.key << " " << o.name;
      EXPECT_GT(comma, 0u) << k.key << " " << o.name;
      EXPECT_LT(comma + 2, meaning.size()) << k.key << " " << o.name;
      EXPECT_EQ(meaning.find('\n'), std::string::npos) << k.key << " " << o.name;
    }
  }
}

TEST_P(Listing, JsonCarriesEveryColumnOnce) {
  std::ostringstream out;
  printCatalogJson(out, GetParam());
  const std::string json = out.str();
  EXPECT_NE(json.find("{\"build\": \"" + std::string(qvr::buildName(GetParam())) + "\""), std::string::npos);
  for (const qvr::KeyInfo& k : qvr::keyCatalog(GetParam())) {
    const size_t at = json.find("{\"key\": \"" + std::string(k.key) + "\"");
    ASSERT_NE(at, std::string::npos) << k.key;
    const size_t end = json.find("]}", json.find("\"columns\"", at));
    const std::string row = json.substr(at, end - at);
    std::vector<OutputColumn> columns;
    std::string error;
    ASSERT_TRUE(selectOutputColumns(k, "", columns, error));
    for (const auto& c : columns) {
      const std::string entry = "{\"index\": " + std::to_string(c.index) + ", \"name\": \"" + c.name + "\"}";
      EXPECT_NE(row.find(entry), std::string::npos) << k.key << " " << entry;
    }
    EXPECT_NE(row.find("\"description\": " + jsonText(k.description) + ",\n"), std::string::npos) << k.key;
    EXPECT_NE(row.find("\"builds\": [\"full\", \"single-box\", \"standard\", \"early\"],"), std::string::npos)
        << k.key;
    EXPECT_NE(row.find("\"build_differences\": " + jsonText(k.buildDifferences) + ","), std::string::npos) << k.key;
    for (const auto& o : k.outputs) {
      const std::string entry = "{\"first\": " + std::to_string(o.first) + ", \"last\": " + std::to_string(o.last) +
                                ", \"name\": " + jsonText(o.name) + ", \"meaning\": " + jsonText(o.meaning) +
                                ", \"constant\": " + (o.constant ? "true" : "false") + ", \"warmup\": {\"event\": \"" +
                                warmupEventName(o.warmup.event) + "\"";
      EXPECT_NE(row.find(entry), std::string::npos) << k.key << " " << entry;
      const std::string text = "\"text\": " + jsonText(warmupText(k, o.warmup).c_str()) + "}}";
      EXPECT_NE(row.find(text), std::string::npos) << k.key << " " << text;
    }
    for (const auto& p : k.params) {
      const std::string def = p.hasDefault ? "\"default\": " : "\"default\": null";
      EXPECT_NE(row.find("\"name\": \"" + std::string(p.name) + "\""), std::string::npos) << k.key;
      EXPECT_NE(row.find(def), std::string::npos) << k.key << " " << p.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, Listing, ::testing::ValuesIn(qvr::kAllBuilds),
                         [](const auto& info) {
                           std::string n(qvr::buildName(info.param));
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
