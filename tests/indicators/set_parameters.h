#pragma once

#include <initializer_list>

#include "core/indicator.h"

namespace qvr::testing {

// Sets parameters 0, 1, 2, ... of ind to values, in that order.
inline void setParameters(Indicator& ind, std::initializer_list<double> values) {
  int index = 0;
  for (double v : values) ind.setParameter(index++, v);
}

}  // namespace qvr::testing
