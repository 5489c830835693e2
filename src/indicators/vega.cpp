#include "indicators/vega.h"

#include <algorithm>
#include <cmath>

#include "components/price_profile.h"
#include "components/true_range.h"
#include "core/build.h"

namespace qvr {
namespace {

constexpr bool kEarly = kBuild == Build::Early;
constexpr int kBuckets = 10;

// The average of the newest n entries. A series keeps only its capacity of
// entries, so a longer request averages all that are kept.
double newestAverage(const FixedSeries<100>& series, int n) { return series.average(std::min(n, series.capacity())); }

void store(FixedSeries<100>& series, double x, bool newBar) {
  if (newBar)
    series.push(x);
  else
    series.setNewest(x);
}

}  // namespace

void Vega::reset() {
  applyDefaults();
  output2 = -1.0;
  tracker.reset();
  outputs[2] = output2;
  tracker.publish(outputs);
  barCount = 0;
}

int Vega::calculate(bool newBar) {
  // Wraps instead of overflowing after 2^31 calculations.
  barCount = static_cast<int32_t>(static_cast<uint32_t>(barCount) + 1u);
  const double O = newestOpen;
  const double H = highSeries.at(0);
  const double L = lowSeries.at(0);
  const double C = newestClose;
  const int code = detector.updateBar(O, C, newBar);

  const double upperBefore = profileUpper;
  const double peakBefore = profilePeak;
  const double lowerBefore = profileLower;
  if ((code < 0 ? -code : code) >= signalLevel) rebuildProfile();
  if constexpr (kEarly)
    computeEarlyLevels(newBar, upperBefore, peakBefore, lowerBefore);
  else
    computeLevels();

  VegaTrackerInput in;
  in.open = O;
  in.high = H;
  in.low = L;
  in.close = C;
  in.newBar = newBar;
  in.upper = profileUpper;
  in.lower = profileLower;
  in.longTarget = longTarget;
  in.longStop = longStop;
  in.shortTarget = shortTarget;
  in.shortStop = shortStop;
  in.barCount = barCount;
  in.priorWidth = widthSeries.at(1);
  in.armThreshold = armThreshold;
  tracker.update(in);
  tracker.publish(outputs);
  return 0;
}

// The value area of the newest swingLength + 1 bars.
void Vega::rebuildProfile() {
  double hist[kBuckets + 1];
  double low = 0.0;
  double high = 0.0;
  PriceProfile::accumulate(*this, hist, kBuckets, swingLength, 0, static_cast<double>(profileScale), low, high);
  PriceProfile::valueArea(hist, kBuckets, low, high, profileUpper, profilePeak, profileLower);
}

// Targets a percentage beyond the boundaries; stops stopFactor widths inside
// them, kept within three widths by the rule levelMode selects.
void Vega::computeLevels() {
  const double U = profileUpper;
  const double Lo = profileLower;
  const double W = std::fabs(U - Lo);
  const double p = targetPercent * 0.01;
  const double F = stopFactor;
  longTarget = p * U + U;
  shortTarget = Lo - p * Lo;
  if (levelMode == 1) {
    shortStop = W * F + Lo;
    longStop = U - W * F;
    if (U - 3 * W > longStop) longStop = U - 3 * W;
    if (shortStop > 3 * W + Lo) shortStop = 3 * W + Lo;
  } else if (levelMode == 0) {
    longStop = U - W * F;
    shortStop = W * F + Lo;
    if (shortStop > U - 3 * W) shortStop = U - 3 * W;
    if (U - 3 * W > longStop) longStop = U - 3 * W;
    if (3 * W + Lo > longStop) longStop = 3 * W + Lo;
    if (shortStop > 3 * W + Lo) shortStop = 3 * W + Lo;
  }
}

// The early build: stops an ATR multiple beyond the middle of the old and new
// boundaries, and the tracker armed by narrow value areas.
void Vega::computeEarlyLevels(bool newBar, double upperBefore, double peakBefore, double lowerBefore) {
  const double previousClose = closeSeries.at(1);
  const double H = highSeries.at(0);
  const double L = lowSeries.at(0);
  store(trueRangeSeries, trueRange(previousClose, H, L), newBar);
  const double atr = newestAverage(trueRangeSeries, atrLength);

  const double U = profileUpper;
  const double Lo = profileLower;
  // != is true for a NaN on either side.
  if (U != upperBefore || profilePeak != peakBefore || Lo != lowerBefore) {
    store(widthSeries, std::fabs(U - Lo), newBar);
    // NOLINTNEXTLINE(bugprone-integer-division): the scale's whole hundreds, as defined
    armThreshold = static_cast<double>(profileScale / 100) * newestAverage(widthSeries, widthLength);
  }
  const double p = targetPercent * 0.01;
  const double F = stopFactor;
  longTarget = p * U + U;
  longStop = (Lo + lowerBefore) * 0.5 - atr * F;
  shortTarget = Lo - p * Lo;
  shortStop = (U + upperBefore) * 0.5 + atr * F;
}

}  // namespace qvr
