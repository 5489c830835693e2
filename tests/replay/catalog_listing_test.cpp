#include "catalog_listing.h"

#include <gtest/gtest.h>

#include <sstream>

#include "output_columns.h"

namespace {

class Listing : public ::testing::TestWithParam<qvr::Build> {};

TEST_P(Listing, TextNamesEveryKeyParameterAndOutput) {
  std::ostringstream out;
  printCatalogText(out, GetParam());
  const std::string text = out.str();
  for (const qvr::KeyInfo& k : qvr::keyCatalog(GetParam())) {
    EXPECT_NE(text.find("\n" + std::string(k.key) + " (" + k.className + ")\n"), std::string::npos) << k.key;
    for (const auto& p : k.params) EXPECT_NE(text.find(p.name), std::string::npos) << k.key << " " << p.name;
    for (const auto& o : k.outputs) EXPECT_NE(text.find(o.name), std::string::npos) << k.key << " " << o.name;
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
