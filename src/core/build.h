#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>

#include "qvr_builds.h"

namespace qvr {

// The builds of the library (Build and kBuildNames come from the configure).
// Library code asks `if constexpr (kBuild == ...)` in the few places where they
// differ; tools that serve every build take a Build value instead.
inline constexpr auto kAllBuilds = [] {
  std::array<Build, std::size(kBuildNames)> builds{};
  for (std::size_t i = 0; i < builds.size(); ++i) builds[i] = static_cast<Build>(i);
  return builds;
}();

// "full", "single-box", ...: the names of the build directories.
constexpr std::string_view buildName(Build b) {
  const auto i = static_cast<std::size_t>(b);
  return i < std::size(kBuildNames) ? kBuildNames[i] : "";
}

// The boxes a SWINGRSI line downloads in build b; 0 where b has no download.
constexpr int boxCount(Build b) {
  const auto i = static_cast<std::size_t>(b);
  return i < std::size(kBoxCounts) ? kBoxCounts[i] : 0;
}
constexpr bool downloads(Build b) { return boxCount(b) > 0; }

// The build a host gets unless it names another: the configure's first.
inline constexpr Build kDefaultBuild = kAllBuilds[0];

inline std::optional<Build> buildFromName(std::string_view name) {
  for (Build b : kAllBuilds)
    if (buildName(b) == name) return b;
  return std::nullopt;
}

#ifdef QVR_BUILD
inline constexpr Build kBuild = Build::QVR_BUILD;
#endif

}  // namespace qvr
