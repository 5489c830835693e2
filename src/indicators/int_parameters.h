#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/catalog.h"

namespace qvr {

// Integer parameters kept in members, one member per row of a parameter table:
// slots[i] holds the parameter of rows[i].

// The parameter of index takes value, brought into range by its row; an index
// without a row is ignored.
inline void setIntParameter(std::span<const ParamInfo> rows, std::span<int32_t* const> slots, int index,
                            double value) {
  for (size_t i = 0; i < rows.size() && i < slots.size(); ++i) {
    if (rows[i].index == index) {
      *slots[i] = paramInt(rows[i], value);
      return;
    }
  }
}

// Every parameter whose row has a default takes it.
inline void setIntDefaults(std::span<const ParamInfo> rows, std::span<int32_t* const> slots) {
  for (size_t i = 0; i < rows.size() && i < slots.size(); ++i)
    if (rows[i].hasDefault) *slots[i] = paramInt(rows[i], rows[i].defaultValue);
}

}  // namespace qvr
