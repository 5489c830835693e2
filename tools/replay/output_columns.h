#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/catalog.h"

struct OutputColumn {
  int index;
  std::string name;
};

// The key's outputs as named columns, all of them (selection empty) or those listed
// in selection by index, range or name ("0-9", "0,2,100-110", "P,R1,bucket_3").
// Indexes outside the key's table are named out_N; an unknown name is an error.
bool selectOutputColumns(const qvr::KeyInfo& key, const std::string& selection, std::vector<OutputColumn>& columns,
                         std::string& error);

// The build named by the directory that holds the library ("build/early/..." is
// early); full when the directory has no build's name.
std::optional<qvr::Build> buildOfLibraryPath(const std::string& path);
