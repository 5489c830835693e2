#pragma once

#include "core/output_cells.h"

namespace qvr {

// The ten pivot levels of a closed range: three supports, pivot, new open,
// prior close, pivot with the new open, three resistances.
struct PivotLevels {
  double values[outputCells(10)] = {};  // the ten levels, then cells that are no outputs

  // H, L: high and low of the closed range; C: its last close; O: the new open.
  void compute(double H, double L, double C, double O);
};

}  // namespace qvr
