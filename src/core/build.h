#pragma once

#include <optional>
#include <string_view>

namespace qvr {

// The four builds of the library. Library code asks `if constexpr (kBuild == ...)`
// in the few places where they differ; tools that serve every build take a Build
// value instead.
enum class Build { Full, SingleBox, Standard, Early };

inline constexpr Build kAllBuilds[] = {Build::Full, Build::SingleBox, Build::Standard, Build::Early};

// "full", "single-box", "standard", "early": the names of the build directories.
constexpr std::string_view buildName(Build b) {
  switch (b) {
    case Build::Full: return "full";
    case Build::SingleBox: return "single-box";
    case Build::Standard: return "standard";
    case Build::Early: return "early";
  }
  return "";
}

inline std::optional<Build> buildFromName(std::string_view name) {
  for (Build b : kAllBuilds)
    if (buildName(b) == name) return b;
  return std::nullopt;
}

#ifdef QVR_BUILD
inline constexpr Build kBuild = Build::QVR_BUILD;
#endif

}  // namespace qvr
