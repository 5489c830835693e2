#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "components/swing_detector.h"
#include "core/build.h"
#include "core/indicator.h"

namespace qvr {

// "SWINGRSI": the value area (lower boundary, peak, upper boundary) of the
// recent bars, rebuilt whenever the swing detector signals at least
// signalLevel. The full and single-box builds also publish the price boxes of
// the symbol, downloaded once on request (parameter 3), and feed the detector
// on every calculation; the other builds feed it once per new bar.
class SwingRSI : public Indicator {
 public:
  // Five boxes in the full build, one in the single-box build, none without the download.
  static constexpr std::size_t kBoxCount = kBuild == Build::Full ? 5 : kBuild == Build::SingleBox ? 1 : 0;

  int32_t signalLevel = 0;
  int32_t profileWindow = 0;
  double profileUpper = 0;
  double profilePeak = 0;
  double profileLower = 0;
  std::array<std::array<double, 3>, kBoxCount> boxLevels{};  // levels 1, 2, 3 as the server sends them
  SwingDetector detector;
  bool downloadDone = false;
  bool downloadRequested = false;
  std::array<int32_t, kBoxCount> boxMarkers{};
  int32_t boxInterval = 0;

  // 0: swing length (detector length, at once); 1: signal level; 2: profile
  // window; with the download, 3: 1.0 requests it; 4: box interval.
  void setParameter(int index, double value) override;
  void reset() override;
  int calculate(bool newBar) override;
  double value(int index) const override;

 private:
  void rebuildProfileOn(int code);
};

}  // namespace qvr
