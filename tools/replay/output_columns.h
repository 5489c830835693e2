#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/catalog.h"

struct OutputColumn {
  int index;
  std::string name;
};

// The key's outputs as named columns, all of them (spec empty) or those listed
// in spec ("0-9", "0,2,100-110"). Indexes outside the key's table are named out_N.
bool selectOutputColumns(const qvr::KeyInfo& key, const std::string& spec, std::vector<OutputColumn>& columns,
                         std::string& error);

// The build named by the directory that holds the library ("build/early/..." is
// early); full when the directory has no build's name.
std::optional<qvr::Build> buildOfLibraryPath(const std::string& path);
