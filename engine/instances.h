#pragma once

#include <cstdint>
#include <memory>

#include "core/indicator.h"
#include "core/instance_start.h"
#include "core/key_table.h"

namespace qvr::engine {

// A new instance of the key table's row keyIndex, started as the host library
// starts one (but in no registry: it is the caller's, id 0), named symbol, its
// count parameters set in order; null when it cannot be made.
inline std::unique_ptr<Indicator> newInstance(int keyIndex, const char* symbol, const int32_t* indexes,
                                              const double* values, int32_t count) noexcept {
  std::unique_ptr<Indicator> instance = createIndicator(keyIndex);
  if (!instance) return nullptr;
  try {
    startInstance(*instance, 0, symbol);
    for (int32_t k = 0; k < count; ++k) instance->setParameter(indexes[k], values[k]);
  } catch (...) {
    return nullptr;
  }
  return instance;
}

}  // namespace qvr::engine
