/*
 * Checks how the text of --outputs becomes a list of columns, each an output index with its name,
 * and how a library path gives the build. The selection tests look a key up in the full build's
 * catalog, select from it and compare names and indexes by position.
 */
#include "output_columns.h"

#include <gtest/gtest.h>

namespace {

const qvr::KeyInfo& key(const char* name) {
  const qvr::KeyInfo* k = qvr::findKey(qvr::Build::Full, name);
  EXPECT_NE(k, nullptr) << name;
  return *k;
}

std::vector<std::string> names(const std::vector<OutputColumn>& columns) {
  std::vector<std::string> out;
  for (const auto& c : columns) out.push_back(c.name);
  return out;
}

TEST(OutputColumns, DefaultIsEveryOutputOfTheKey) {
  std::vector<OutputColumn> c;
  std::string error;
  ASSERT_TRUE(selectOutputColumns(key("STATICPCL"), "", c, error));
  EXPECT_EQ(names(c), (std::vector<std::string>{"S3", "S2", "S1", "P", "O", "C", "PO", "R1", "R2", "R3"}));
  ASSERT_TRUE(selectOutputColumns(key("MARKETMAP"), "", c, error));
  // Two single outputs, then 199 buckets from index 100 and 199 marks from index 500. Column
  // positions have no gaps: bucket_198 is at 2 + 198 = 200 and mark_0 at 201, though its index is
  // 500.
  ASSERT_EQ(c.size(), 2u + 199 + 199);
  EXPECT_EQ(c[2].index, 100);
  EXPECT_EQ(c[2].name, "bucket_0");
  EXPECT_EQ(c[200].name, "bucket_198");
  EXPECT_EQ(c[201].index, 500);
  EXPECT_EQ(c[201].name, "mark_0");
}

TEST(OutputColumns, IndexesRangesAndNamesMix) {
  std::vector<OutputColumn> c;
  std::string error;
  ASSERT_TRUE(selectOutputColumns(key("MARKETMAP"), "1,bucket_3,500-502,mark_7,42", c, error)) << error;
  // Columns keep the order of the list. 500-502 includes both ends, and index 42, which has no
  // name, is called out_42.
  EXPECT_EQ(names(c),
            (std::vector<std::string>{"window_high", "bucket_3", "mark_0", "mark_1", "mark_2", "mark_7", "out_42"}));
  EXPECT_EQ(c[1].index, 103);
  EXPECT_EQ(c[5].index, 507);
  EXPECT_EQ(c[6].index, 42);
}

TEST(OutputColumns, BadListsAreRejected) {
  // Among them a reversed range, an empty item, a bucket one past the last (198) and a range far
  // too large.
  for (const char* selection : {"Q", "p", "3-1", "1,,2", "bucket_199", "0-999999999"}) {
    std::vector<OutputColumn> c;
    std::string error;
    EXPECT_FALSE(selectOutputColumns(key("MARKETMAP"), selection, c, error)) << selection;
    EXPECT_NE(error.find("--outputs"), std::string::npos) << selection;
  }
}

TEST(OutputColumns, BuildFollowsTheLibraryDirectory) {
  // The directory that holds the library decides, with either kind of slash; a directory that
  // names no build means the full one.
  EXPECT_EQ(buildOfLibraryPath("build/early/libQVRIndicators.so"), qvr::Build::Early);
  EXPECT_EQ(buildOfLibraryPath("C:\\q\\single-box\\QVRIndicators.dll"), qvr::Build::SingleBox);
  EXPECT_EQ(buildOfLibraryPath("/opt/lib/libQVRIndicators.so"), qvr::Build::Full);
  EXPECT_EQ(buildOfLibraryPath("libQVRIndicators.so"), qvr::Build::Full);
}

}  // namespace
