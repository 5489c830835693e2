#pragma once

namespace qvr {

// The ten pivot levels of a closed range: three supports, pivot, new open,
// prior close, pivot with the new open, three resistances.
struct PivotLevels {
  double values[10] = {};

  // H, L: high and low of the closed range; C: its last close; O: the new open.
  void compute(double H, double L, double C, double O);
};

}  // namespace qvr
