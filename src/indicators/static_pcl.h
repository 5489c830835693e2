#pragma once

#include "components/pivot_levels.h"
#include "core/catalog.h"
#include "core/indicator.h"
#include "core/warmup_events.h"

namespace qvr {

// "STATICPCL": daily pivot levels, computed at the first bar of each new date
// from the previous day's high, low and last close and the new day's open.
class StaticPCL : public Indicator {
 public:
  double dayHigh = 0;
  double dayLow = 0;
  PivotLevels levels;

  StaticPCL() : Indicator(kDates) { setOutputs(levels.values, 10, &kOutputMinusOne); }

  // No parameters: every index is ignored.
  WarmupEvents newDates;  // calculations at a new date

  void reset() override;
  bool outputDefined(int index) const override;
  int calculate(bool newBar) override;
};

}  // namespace qvr
