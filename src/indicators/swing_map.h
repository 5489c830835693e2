#pragma once

#include <iterator>
#include "components/swing_detector.h"

#include "components/profile_map.h"
#include "core/bound_indicator.h"

namespace qvr {

// "SWINGMAP": records the bar numbers of the last 20 swings strong enough, from
// every stored bar, and on new bars builds the volume-at-price profile of the
// bars between two chosen swings, with its peak and zone marks (outputs as
// ProfileMap's cells and marks, with 2, 3 the window's offsets).
class SwingMap : public BoundIndicator<SwingMap> {
 public:
  static constexpr int kSwingSlots = 20;

  int32_t bucketCount = 0;
  int32_t firstOffset = 0;
  int32_t lastOffset = 0;
  int32_t startSwing = 0;               // recorded swing k = 1..19 starts the window; 0 the newest bar
  int32_t endSwing = 0;                 // the same for the other end
  int32_t signalLevel = 0;              // 0 until set: every new bar is then recorded
  int32_t swingLength = 0;              // the detector's length
  int32_t swingBars[kSwingSlots] = {};  // most recent first; 0 or below is an empty slot
  ProfileMap profile;
  SwingDetector detector;

  WarmupEvents windowBuilt;  // the first profile built between the chosen swings

  SwingMap() : BoundIndicator(kVolumes | kBarNotice) {
    setOutputs(profile.cells, std::size(profile.cells), &kOutputZero, profile.marks, ProfileMap::kMarkOutput,
               std::size(profile.marks));
  }

  static constexpr std::span<const ParamInfo> kParams = tables::kSwingMapParams;
  static constexpr std::span<const OutputInfo> kOutputs = tables::kSwingMapOutputs;
  // The events the warm-up of kOutputs counts.
  const WarmupEvents& warmupEvents(WarmupEvent) const { return windowBuilt; }
  static const std::span<const ParamBinding<SwingMap>> kBindings;
  // Every parameter at its row's default (signalLevel 0: every new bar is then
  // recorded), no recorded swings.
  void reset() override;
  int calculate(bool newBar) override;
  // Feeds each new bar to the detector, with or without calculation.
  void onBar(bool newBar) override;

 private:
  // Whether swing k names a window end: k = 0 (the newest bar) or a present swing.
  bool present(int k) const;
  // The offset back from the newest bar of window end k.
  int32_t offsetOf(int k) const;
};

// A new swing length reaches the detector at once, restarting its warm-up.
inline constexpr ParamBinding<SwingMap> kSwingMapBindings[] = {
    {0, member<SwingMap, &SwingMap::bucketCount>},
    {1, member<SwingMap, &SwingMap::startSwing>},
    {2, member<SwingMap, &SwingMap::endSwing>},
    {3, member<SwingMap, &SwingMap::swingLength>, [](SwingMap& x) { x.detector.setLength(x.swingLength); }},
    {4, member<SwingMap, &SwingMap::signalLevel>},
};
inline constexpr std::span<const ParamBinding<SwingMap>> SwingMap::kBindings = kSwingMapBindings;

}  // namespace qvr
