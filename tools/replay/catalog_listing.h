#pragma once

#include <ostream>

#include "core/catalog.h"

// The key table of a build as a reader wants it: every key with what it
// computes, the builds serving it and how they differ, its parameters (index,
// name, range, default, rule) and outputs (index, name, meaning).
void printCatalogText(std::ostream& out, qvr::Build build);

// The same as one JSON object, for programs: {"build": ..., "keys": [...]}. Each
// key also lists "columns", the named CSV columns a replay of it writes.
void printCatalogJson(std::ostream& out, qvr::Build build);
