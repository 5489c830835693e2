#pragma once

// The four built libraries for host tests that run once per build: each loaded
// once, through the same loader the replay tool uses.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "library.h"

namespace host_testing {

inline constexpr const char* kBuilds[] = {"full", "single-box", "standard", "early"};

// The seven functions of one build's library; a load failure fails the test.
inline const QvrLibrary& library(const std::string& build) {
  static std::array<QvrLibrary, 4> libs;
  static std::array<bool, 4> loaded{};
  size_t i = 0;
  while (i < 3 && build != kBuilds[i]) ++i;
  if (!loaded[i]) {
    std::string error;
    if (!loadQvrLibrary(std::string(QVR_BUILD_TREE) + "/" + libraryFileName(build), libs[i], error))
      ADD_FAILURE() << error;
    loaded[i] = true;
  }
  return libs[i];
}

// A test name for a build parameter ("single-box" becomes "single_box").
inline std::string buildTestName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

}  // namespace host_testing
