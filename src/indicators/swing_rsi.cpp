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
  // The discarded branch is not instantiated, so no BoxSlots is formed from empty arrays.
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
  // Clearing both flags means that a download after a reset needs a new request.
  downloadRequested = false;
  downloadDone = false;
  publish();
}

int SwingRSI::calculate(bool newBar) {
  const double open = newestOpen, close = newestClose;
  if constexpr (!kDownloads) {
    if (newBar) rebuildProfileOn(detector.update(open, close));
    return 0;
  } else {
    rebuildProfileOn(detector.updateBar(open, close, newBar));
    if (!downloadRequested || downloadDone) return 0;
    downloadDone = true;
    const int result = downloadInto(symbolText, boxInterval, boxLevels, boxMarkers);
    if (result == kBoxDownloadDone) noteWarmupEvent(downloads, WarmupEvent::Download);
    publish();
    return result;
  }
}

void SwingRSI::rebuildProfileOn(int code) {
  if (std::abs(code) < signalLevel) return;
  noteWarmupEvent(swings, WarmupEvent::Swing);
  double hist[kBuckets + 1];
  double low = 0.0, high = 0.0;
  PriceProfile::accumulate(*this, hist, kBuckets, 0, profileWindow, kProfileScale, low, high);
  PriceProfile::valueArea(hist, kBuckets, low, high, profileUpper, profilePeak, profileLower);
  publish();
}

// Outputs 3 + 4k .. 6 + 4k: marker, level 3, level 2, level 1 of box k + 1.
void SwingRSI::publish() {
  outputs[0] = profileLower;
  outputs[1] = profilePeak;
  outputs[2] = profileUpper;
  for (std::size_t k = 0; k < kBoxCount; ++k) {
    outputs[3 + 4 * k] = boxMarkers[k];
    // Levels go out in reverse: for k = 1 the marker is output 7, and outputs 8, 9, 10 take
    // boxLevels[1][2], [1][1], [1][0].
    for (std::size_t field = 1; field <= 3; ++field) outputs[3 + 4 * k + field] = boxLevels[k][3 - field];
  }
}

}  // namespace qvr
