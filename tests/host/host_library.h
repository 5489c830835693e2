#pragma once

// Loads the built libraries as a host does (dlopen) and hands out their seven
// entry points. Every test of this directory talks to the library only so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/build.h"
#include "library_calls.h"

namespace qvr::host {

// Path of the library of one build in this build tree.
std::string libraryPath(Build build);

// The library of one build, loaded once per process and shared by the tests
// (so ids keep counting up across tests).
const QvrLibrary& sharedLibrary(Build build);

// A private copy of the library of one build: its own registry, starting at id 35.
QvrLibrary freshLibraryCopy(Build build);

// Bars of the host kit's random walk (random_walk.h) with moves and wicks of 0.4.
std::vector<HostBar> randomWalkBars(int count, unsigned seed, int barsPerDay = 390);

// Tests parameterised over the four builds.
class EachBuild : public ::testing::TestWithParam<Build> {
 protected:
  const QvrLibrary& lib() const { return sharedLibrary(GetParam()); }
};

std::string buildTestName(const ::testing::TestParamInfo<Build>& info);

#define QVR_INSTANTIATE_FOR_EACH_BUILD(Suite) \
  INSTANTIATE_TEST_SUITE_P(Builds, Suite, ::testing::ValuesIn(::qvr::kAllBuilds), ::qvr::host::buildTestName)

}  // namespace qvr::host
