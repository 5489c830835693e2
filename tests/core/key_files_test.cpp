// Every key's class lives in src/indicators/<name>.h and has tests of its own in
// tests/indicators/<name>_test.cpp, <name> being the class name in snake case,
// among them the comparison of every output read with its members (output_view.h).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "core/build.h"
#include "core/catalog.h"

namespace qvr {
namespace {

// "StaticPCL" -> "static_pcl", "VDVRSum" -> "vdvr_sum", "TSICombo" -> "tsi_combo".
std::string snakeCase(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    const bool upper = std::isupper(c) != 0;
    const bool afterLower = i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
    const bool beforeLower = i > 0 && i + 1 < name.size() && std::isupper(static_cast<unsigned char>(name[i - 1])) &&
                             std::islower(static_cast<unsigned char>(name[i + 1]));
    if (upper && (afterLower || beforeLower)) out += '_';
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

TEST(KeyFiles, SnakeCaseSplitsWordsAndAcronyms) {
  EXPECT_EQ(snakeCase("StaticPCL"), "static_pcl");
  EXPECT_EQ(snakeCase("VDVRSum"), "vdvr_sum");
  EXPECT_EQ(snakeCase("TSICombo"), "tsi_combo");
  EXPECT_EQ(snakeCase("Vega"), "vega");
}

TEST(KeyFiles, EveryKeyHasItsClassFilesAndATestFileOfItsOwn) {
  const std::filesystem::path tree = QVR_SOURCE_TREE;
  for (Build b : kAllBuilds)
    for (const KeyInfo& k : keyCatalog(b)) {
      const std::string name = snakeCase(k.className);
      EXPECT_TRUE(std::filesystem::exists(tree / "src/indicators" / (name + ".h"))) << k.key << ": " << name << ".h";
      const std::filesystem::path tests = tree / "tests/indicators" / (name + "_test.cpp");
      std::ifstream in(tests);
      EXPECT_TRUE(in.good()) << k.key << " has no tests/indicators/" << name << "_test.cpp";
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_NE(text.str().find("expectReadsMatch<" + std::string(k.className) + ">"), std::string::npos)
          << name << "_test.cpp does not compare " << k.key << "'s reads with its members";
    }
}

}  // namespace
}  // namespace qvr
