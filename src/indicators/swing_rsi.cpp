#include "indicators/swing_rsi.h"

#include <cstdlib>
#include <span>

#include "components/price_profile.h"
#include "net/box_download.h"

namespace qvr {
namespace {

constexpr bool kDownloads = SwingRSI::kBoxCount > 0;
constexpr int kBuckets = 10;
constexpr double kProfileScale = 100.0;

// The download into the instance's boxes; a build without boxes has none to make.
template <std::size_t N>
int downloadInto(const char* symbol, int32_t interval, std::array<std::array<double, 3>, N>& levels,
                 std::array<int32_t, N>& markers) {
  if constexpr (N == 0)
    return 0;
  else
    return downloadBoxLevels(symbol, interval, BoxSlots(levels, markers));
}

}  // namespace

void SwingRSI::reset() {
  applyDefaults();
  profileUpper = profilePeak = profileLower = 0.0;
  for (auto& box : boxLevels) box.fill(0.0);
  boxMarkers.fill(0);
  downloadRequested = false;
  downloadDone = false;
}

int SwingRSI::calculate(bool newBar) {
  const double open = openSeries.at(0), close = closeSeries.at(0);
  if constexpr (!kDownloads) {
    if (newBar) rebuildProfileOn(detector.update(open, close));
    return 0;
  } else {
    rebuildProfileOn(detector.updateBar(open, close, newBar));
    if (!downloadRequested || downloadDone) return 0;
    downloadDone = true;
    return downloadInto(symbolText, boxInterval, boxLevels, boxMarkers);
  }
}

void SwingRSI::rebuildProfileOn(int code) {
  if (std::abs(code) < signalLevel) return;
  double hist[kBuckets + 1];
  double low = 0.0, high = 0.0;
  PriceProfile::accumulate(*this, hist, kBuckets, 0, profileWindow, kProfileScale, low, high);
  PriceProfile::valueArea(hist, kBuckets, low, high, profileUpper, profilePeak, profileLower);
}

// Outputs 3 + 4k .. 6 + 4k: marker, level 3, level 2, level 1 of box k + 1.
double SwingRSI::value(int index) const {
  if (index == 0) return profileLower;
  if (index == 1) return profilePeak;
  if (index == 2) return profileUpper;
  if (index < 3 || index >= 3 + 4 * static_cast<int>(kBoxCount)) return 0.0;
  const int box = (index - 3) / 4, field = (index - 3) % 4;
  return field == 0 ? boxMarkers[box] : boxLevels[box][3 - field];
}

}  // namespace qvr
