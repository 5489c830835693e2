#pragma once

#include <map>
#include <string>

#include "library.h"

namespace qvr::host {

// The library of one build in this build tree ("full", "standard", ...), loaded
// once and never unloaded (its instances live until the process ends). Null when
// it cannot be loaded; error then says why.
inline const QvrLibrary* loadedLibrary(const std::string& build, std::string& error) {
  static std::map<std::string, QvrLibrary> loaded;
  if (auto it = loaded.find(build); it != loaded.end()) return &it->second;
  QvrLibrary lib;
  if (!loadQvrLibrary(std::string(QVR_BUILD_TREE) + "/" + libraryFileName(build), lib, error)) return nullptr;
  return &loaded.emplace(build, lib).first->second;
}

}  // namespace qvr::host
