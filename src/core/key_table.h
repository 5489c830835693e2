#pragma once

#include <memory>

#include "core/indicator.h"

namespace qvr {

// A new instance of the class of row keyIndex of this build's key table
// (keyCatalog(kBuild)), constructed; null when that key is not served or
// memory runs out.
std::unique_ptr<Indicator> createIndicator(int keyIndex) noexcept;

}  // namespace qvr
