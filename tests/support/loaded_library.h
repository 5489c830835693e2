#pragma once

// A test fixture that loads one build's shared library, as a host does, and talks
// to it only through its seven functions. Instantiate it over qvr::kAllBuilds.

#include <gtest/gtest.h>

#include <string>

#include "core/build.h"
#include "library.h"
#include "support/bar_walk.h"

namespace qvr::testing {

class LoadedLibraryTest : public ::testing::TestWithParam<Build> {
 protected:
  void SetUp() override {
    std::string error;
    const std::string path = std::string(QVR_BUILD_TREE) + "/" + libraryFileName(std::string(buildName(GetParam())));
    ASSERT_TRUE(loadQvrLibrary(path, lib, error)) << error;
  }

  int create(const char* key) {
    const int id = lib.init("host-test", key, "ES");
    EXPECT_GE(id, 35) << key;
    return id;
  }

  int feed(int id, int bar, const Bar& b) {
    return lib.setBar(id, bar, 20240102, 930, b.open, b.high, b.low, b.close, 1000.0, 400.0);
  }

  int feedNoCalc(int id, int bar, const Bar& b) {
    return lib.setBarNoCalc(id, bar, 20240102, 930, b.open, b.high, b.low, b.close, 1000.0, 400.0);
  }

  QvrLibrary lib;
};

inline std::string buildLabel(const ::testing::TestParamInfo<Build>& info) {
  std::string name(buildName(info.param));
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

}  // namespace qvr::testing
