#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "components/swing_detector.h"
#include "core/bound_indicator.h"
#include "core/build.h"

namespace qvr {

// "SWINGRSI": the value area (lower boundary, peak, upper boundary) of the
// recent bars, rebuilt whenever the swing detector signals at least
// signalLevel. The full and single-box builds also publish the price boxes of
// the symbol, downloaded once on request (parameter 3), and feed the detector
// on every calculation; the other builds feed it once per new bar.
class SwingRSI : public BoundIndicator<SwingRSI> {
 public:
  static constexpr std::size_t kBoxCount = boxCount(kBuild);

  int32_t swingLength = 0;  // the detector's length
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
  // Outputs: lower, peak, upper, then per box its marker and levels 3, 2, 1.
  static constexpr std::size_t kOutputCount = 3 + 4 * kBoxCount;
  double outputs[outputCells(kOutputCount)] = {};

  SwingRSI() : BoundIndicator(kVolumes) { setOutputs(outputs, kOutputCount); }

  // With the download, rows 3 and 4 follow the three of every build.
  static constexpr std::span<const ParamInfo> kParams = tables::swingRsiParams(kBuild);
  static constexpr std::span<const OutputInfo> kOutputs = tables::swingRsiOutputs(kBuild);
  static const std::span<const ParamBinding<SwingRSI>> kBindings;
  WarmupEvents swings;     // profile rebuilds
  WarmupEvents downloads;  // downloads that completed
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent e) const { return e == WarmupEvent::Download ? downloads : swings; }
  void reset() override;
  int calculate(bool newBar) override;

 private:
  void rebuildProfileOn(int code);
  void publish();
};

// A new swing length reaches the detector at once. Only exactly 1.0 requests
// the download; nothing withdraws a request.
inline constexpr ParamBinding<SwingRSI> kSwingRsiBindings[] = {
    {0, member<SwingRSI, &SwingRSI::swingLength>, [](SwingRSI& x) { x.detector.setLength(x.swingLength); }},
    {1, member<SwingRSI, &SwingRSI::signalLevel>},
    {2, member<SwingRSI, &SwingRSI::profileWindow>},
    {3, [](SwingRSI& x) { x.downloadRequested = true; }},
    {4, member<SwingRSI, &SwingRSI::boxInterval>},
};
inline constexpr std::span<const ParamBinding<SwingRSI>> SwingRSI::kBindings =
    std::span<const ParamBinding<SwingRSI>>(kSwingRsiBindings).first(SwingRSI::kParams.size());

}  // namespace qvr
