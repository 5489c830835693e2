#include "components/pivot_levels.h"

namespace qvr {

// Every expression is evaluated left to right as written; regrouping would
// change the last bits.
void PivotLevels::compute(double H, double L, double C, double O) {
  const double P = (L + H + C) / 3;
  values[0] = P - H + L - H + L;
  values[1] = P - H + L;
  values[2] = P + P - H;
  values[3] = P;
  values[4] = O;
  values[5] = C;
  values[6] = (L + H + O) / 3;
  values[7] = P + P - L;
  values[8] = P + H - L;
  values[9] = P + H - L + H - L;
}

}  // namespace qvr
