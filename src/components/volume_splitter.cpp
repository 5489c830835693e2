#include "components/volume_splitter.h"

#include "components/ema.h"
#include "core/indicator.h"

namespace qvr {

void VolumeSplitter::update(const Indicator& owner, bool newBar, int32_t sumLength, int32_t emaLength, double& up,
                            double& down) {
  const double d = owner.volume1Series.at(0) - owner.volume2Series.at(0);
  double upVolume = d;
  double downVolume = 0.0;
  if (0 > d) {
    upVolume = 0.0;
    downVolume = -d;
  }
  if (newBar) {
    upSeries.push(upVolume);
    downSeries.push(downVolume);
  } else {
    upSeries.setNewest(upVolume);
    downSeries.setNewest(downVolume);
  }
  upEma = emaStep(upEma, emaLength, upSeries.sum(sumLength));
  downEma = emaStep(downEma, emaLength, downSeries.sum(sumLength));
  up = upEma;
  down = downEma;
}

}  // namespace qvr
