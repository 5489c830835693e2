#pragma once

// What each key offers, per build: what it computes, its parameters (index,
// name, rule, range, default) and its outputs (index or index range, name,
// meaning). The indicators bring their parameters into range through these
// rows, the key table creates each row's class, and the replay tool prints the
// same rows. Nothing here names an indicator class but as text.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/build.h"

namespace qvr {

enum class ParamRule {
  ClampInt,      // truncated toward zero, then clampInt(low, high)
  ClampDouble,   // clamp(low, high) as a double
  ZeroOrOne,     // truncated toward zero; anything but 0 and 1 becomes 0
  TruncateOnly,  // truncated toward zero, not clamped
  Unclamped,     // stored as given
  ExactlyOne,    // only the value 1.0 has an effect (a one-way request)
};

// One parameter of a key. The conversions read low and high under the two clamping rules only;
// band_factor, for example, has 0 and 0 there and still takes 2.0.
struct ParamInfo {
  // The number the host passes to setParameter, not the position in the table. Gaps are allowed:
  // VEGA has no row for 2.
  int index;
  const char* name;
  ParamRule rule;
  // Both ends belong to the range. paramInt casts them to int, so the bounds of a ClampInt row
  // should be whole numbers.
  double low;
  double high;
  // When false, applyDefaults passes over the row and the slot keeps the value its class gave it.
  // An ExactlyOne row needs false here, because its binding has no slot that could take a default.
  bool hasDefault;
  // Means something only while hasDefault is true.
  double defaultValue;
  const char* note;  // what the parameter does, in a few words
};

// A count set by parameter values: the sum (or, with largest, the largest) of
// the parameters named by index, each as its row stores it and, where high > 0,
// brought into low..high as the key uses it; plus offset.
struct WarmupCount {
  int offset = 0;
  std::array<int, 3> params = {-1, -1, -1};  // -1: no term
  bool largest = false;
  int low = 0;
  int high = 0;

  friend constexpr bool operator==(const WarmupCount&, const WarmupCount&) = default;
};

// The event an output waits for. NewDate counts a bar whose date differs from
// the bar before (the first bar counts, its predecessor being date 0); Swing a
// detector code of at least the key's signal_level; RangeEnd a new date in
// WALLIND's mode 0 and a swing in mode 1; WindowSwings the swings SWINGMAP's
// window ends name all recorded (one event); Download the box download done.
enum class WarmupEvent { None, NewDate, Swing, RangeEnd, WindowSwings, Download };

// From which bar an output is defined. Without an event: once `bars` new bars
// were stored. With one: once `events` events came at bar `from` or later (never
// while that count is below 1), and `bars` bars more, the bar of the last of
// them counting as the first. Before that a window still holds bars that were
// never fed, or the output holds its start value.
struct Warmup {
  WarmupCount bars;
  WarmupEvent event = WarmupEvent::None;
  WarmupCount events;
  WarmupCount from;  // events before this bar do not count: what they built read unfilled windows

  friend constexpr bool operator==(const Warmup&, const Warmup&) = default;
};

// Outputs first..last. A range's name and meaning hold "{j}" and "j", standing
// for index - first.
struct OutputInfo {
  int first;
  int last;
  const char* name;
  const char* meaning;    // one line, ending in its unit
  bool constant = false;  // the same value on every bar, whatever the bars and parameters
  Warmup warmup = {};     // defined from the first bar unless it says otherwise
};

// Warm-up rows, so that a table reads as its formula.
constexpr WarmupCount plus(int offset, int p0 = -1, int p1 = -1, int p2 = -1) { return {offset, {p0, p1, p2}}; }
constexpr WarmupCount largestPlus(int offset, int p0, int p1) { return {offset, {p0, p1, -1}, true}; }
constexpr WarmupCount within(WarmupCount c, int low, int high) {
  c.low = low;
  c.high = high;
  return c;
}
constexpr Warmup afterBars(WarmupCount bars) { return {bars, WarmupEvent::None, {}, {}}; }
constexpr Warmup afterEvents(WarmupEvent event, WarmupCount events, WarmupCount bars = {}, WarmupCount from = {}) {
  return {bars, event, events, from};
}

// What an output index outside the table answers.
enum class OutsideRule { Zero, MinusOne, SameAsOutput0 };

// One key as a build offers it. The row owns nothing: its spans and pointers refer to constant
// arrays and string literals that last as long as the program, so pointers to rows can be handed
// out freely.
struct KeyInfo {
  // findKey returns the first row that matches, so a key repeated further down the table would not
  // be reached.
  const char* key;
  const char* className;
  // May be empty, and then findParam returns null for every index.
  std::span<const ParamInfo> params;
  std::span<const OutputInfo> outputs;
  OutsideRule outside;
  const char* description;       // what the key computes, in two or three sentences
  // The same text stands in the table of every build, so it has to describe all of them and not
  // just the one being compiled.
  const char* buildDifferences;  // how the builds differ for this key; "" when they do not
};

// Parameter and output tables. Each indicator reads its own rows from here.
namespace tables {

using R = ParamRule;
// Fills defaultValue in rows without a default. It is an ordinary 0, so hasDefault alone tells a
// missing default from a real default of 0.
inline constexpr double kNone = 0;

// The first profile built once profile_window + 1 bars are there to fill it.
inline constexpr Warmup kFirstFullProfile = afterEvents(WarmupEvent::Swing, plus(1), {}, plus(1, 2));
inline constexpr Warmup kFirstDownload = afterEvents(WarmupEvent::Download, plus(1));

// The ten pivot levels; each key's levels wait for its own event.
constexpr std::array<OutputInfo, 10> pivotOutputs(Warmup w) {
  return {{
      {0, 0, "S3", "third support level, price", false, w},
      {1, 1, "S2", "second support level, price", false, w},
      {2, 2, "S1", "first support level, price", false, w},
      {3, 3, "P", "pivot: mean of the range's high, low and last close, price", false, w},
      {4, 4, "O", "open of the bar that starts the next range, price", false, w},
      {5, 5, "C", "last close of the closed range, price", false, w},
      {6, 6, "PO", "pivot of the range's high and low with the new open, price", false, w},
      {7, 7, "R1", "first resistance level, price", false, w},
      {8, 8, "R2", "second resistance level, price", false, w},
      {9, 9, "R3", "third resistance level, price", false, w},
  }};
}
// The first new date is the first bar, whose levels come from no closed day.
inline constexpr auto kStaticPclOutputs = pivotOutputs(afterEvents(WarmupEvent::NewDate, plus(2)));
// The first swing closes a range whose low started at 0.
inline constexpr auto kFloatPclOutputs = pivotOutputs(afterEvents(WarmupEvent::Swing, plus(2)));
// segment_count closed ranges after the first, as unfilled entries are 0 and take part.
inline constexpr auto kSwingPclOutputs = pivotOutputs(afterEvents(WarmupEvent::Swing, plus(1, 2)));

// Rows that several keys share, at the index each key gives them.
constexpr ParamInfo swingLengthAt(int index) {
  return {index, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"};
}
constexpr ParamInfo rangeSignalLevelAt(int index) {
  return {index, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that ends a range"};
}

inline constexpr ParamInfo kFloatPclParams[] = {swingLengthAt(0), rangeSignalLevelAt(1)};

inline constexpr ParamInfo kSwingPclParams[] = {
    swingLengthAt(0),
    rangeSignalLevelAt(1),
    {2, "segment_count", R::ClampInt, 1, 10, true, 1, "closed ranges that form H and L"}};

inline constexpr ParamInfo kWallIndParams[] = {
    {0, "wall_mode", R::ZeroOrOne, 0, 1, true, 0, "0: ranges end at a new date, 1: at swings"},
    swingLengthAt(1),
    rangeSignalLevelAt(2),
    {3, "wall_limit", R::Unclamped, 0, 0, true, 10.0, "largest score shown"}};
inline constexpr OutputInfo kWallIndOutputs[] = {
    {0, 0, "wall_low", "lowest of the four reference prices, price (0 while no wall is shown)", false,
     afterEvents(WarmupEvent::RangeEnd, plus(2))},
    {1, 1, "wall_high", "highest of the four reference prices, price (0 while no wall is shown)", false,
     afterEvents(WarmupEvent::RangeEnd, plus(2))},
    {2, 2, "wall_score",
     "100 x largest x mean deviation from the pivot, each in percent of the close, score (0 while no wall is shown)",
     false, afterEvents(WarmupEvent::RangeEnd, plus(2))},
};

inline constexpr ParamInfo kMarketMapParams[] = {
    {0, "bucket_count", R::ClampInt, 1, 199, true, 100, "histogram buckets"},
    {1, "first_offset", R::ClampInt, 0, 299, true, 0, "one end of the bar window"},
    {2, "last_offset", R::ClampInt, 0, 299, true, 0, "other end of the bar window"}};
inline constexpr OutputInfo kMarketMapOutputs[] = {
    {0, 0, "window_low", "lowest low of the profile window, price", false, afterBars(largestPlus(1, 1, 2))},
    {1, 1, "window_high", "highest high of the profile window, price", false, afterBars(largestPlus(1, 1, 2))},
    {100, 298, "bucket_{j}", "volume of bucket j relative to the fullest bucket, 0..1", false,
     afterBars(largestPlus(1, 1, 2))},
    {500, 698, "mark_{j}", "mark of bucket j: 2 a peak, 1 a zone boundary, 0 neither, code", false,
     afterBars(largestPlus(1, 1, 2))},
};

inline constexpr ParamInfo kSwingMapParams[] = {
    {0, "bucket_count", R::ClampInt, 1, 199, true, 100, "histogram buckets"},
    {1, "start_swing", R::ClampInt, 0, 19, true, 0, "swing that starts the window (0: newest bar)"},
    {2, "end_swing", R::ClampInt, 0, 19, true, 1, "swing that ends the window (0: newest bar)"},
    swingLengthAt(3),
    {4, "signal_level", R::ClampInt, 1, 3, true, 0, "smallest swing code recorded (0 until set)"}};
inline constexpr OutputInfo kSwingMapOutputs[] = {
    {0, 0, "window_low", "lowest low of the profile window, price", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
    {1, 1, "window_high", "highest high of the profile window, price", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
    {2, 2, "first_offset", "bars back from the newest bar to the window's start swing, bars", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
    {3, 3, "last_offset", "bars back from the newest bar to the window's end swing, bars", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
    {100, 298, "bucket_{j}", "volume of bucket j relative to the fullest bucket, 0..1", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
    {500, 698, "mark_{j}", "mark of bucket j: 2 a peak, 1 a zone boundary, 0 neither, code", false,
     afterEvents(WarmupEvent::WindowSwings, plus(1))},
};

// VEGA's rows: the early build's differ in the stop rule (4, 8, 9, 10) and have no 17.
inline constexpr ParamInfo kVegaSignalLevel{
    0, "signal_level", R::ClampInt, 1, 299, true, 2, "smallest swing code that rebuilds the profile"};
inline constexpr ParamInfo kVegaSwingLength{1,   "swing_length", R::ClampInt, 1,
                                            299, true,           7,           "detector length and profile window"};
inline constexpr ParamInfo kVegaUnused3{3, "unused_3", R::ClampInt, 1, 299, true, 7, "stored, no effect"};
inline constexpr ParamInfo kVegaProfileScale{
    5, "profile_scale", R::ClampInt, 1, 299, true, 100, "value of the fullest bucket"};
inline constexpr ParamInfo kVegaLongEnabled{6, "long_enabled", R::ClampInt, 0, 1, true, 0, "track long positions"};
inline constexpr ParamInfo kVegaShortEnabled{7, "short_enabled", R::ClampInt, 0, 1, true, 0, "track short positions"};
inline constexpr ParamInfo kVegaStopOnExtreme{
    11, "stop_on_extreme", R::ClampInt, 0, 1, true, 0, "test the stop against low/high instead of close"};
inline constexpr ParamInfo kVegaParams[] = {
    kVegaSignalLevel,
    kVegaSwingLength,
    kVegaUnused3,
    {4, "unused_4", R::ClampInt, 1, 299, true, 3, "stored, no effect"},
    kVegaProfileScale,
    kVegaLongEnabled,
    kVegaShortEnabled,
    {8, "stop_factor", R::ClampDouble, -3.0, 3.0, true, 1.0, "value-area widths to the stop"},
    {9, "target_percent", R::ClampDouble, -3.0, 3.0, true, 0.25, "target beyond the boundary, percent"},
    {10, "unused_10", R::ClampInt, 1, 100, true, 27, "stored, no effect"},
    kVegaStopOnExtreme,
    {17, "level_mode", R::ClampInt, 0, 1, true, 1, "stop-level rule"}};
inline constexpr ParamInfo kVegaEarlyParams[] = {
    kVegaSignalLevel,
    kVegaSwingLength,
    kVegaUnused3,
    {4, "width_length", R::ClampInt, 1, 299, true, 3, "value-area widths averaged for the arm threshold"},
    kVegaProfileScale,
    kVegaLongEnabled,
    kVegaShortEnabled,
    {8, "stop_factor", R::ClampDouble, 0.0, 50.0, true, 2.5, "ATRs from the mid boundary to the stop"},
    {9, "target_percent", R::ClampDouble, 0.0, 50.0, true, 0.25, "target beyond the boundary, percent"},
    {10, "atr_length", R::ClampInt, 1, 100, true, 27, "true ranges averaged into the ATR"},
    kVegaStopOnExtreme};
inline constexpr OutputInfo kVegaOutputs[] = {
    {0, 0, "zero_0", "always 0, constant", true},
    {1, 1, "zero_1", "always 0, constant", true},
    {2, 2, "minus_one", "always -1, constant", true},
    {3, 3, "zero_3", "always 0, constant", true},
    {4, 4, "long_exit_price", "close at which the last long closed after its target, price"},
    {5, 5, "short_exit_price", "close at which the last short closed after its target, price"},
    {6, 6, "long_entry_price", "entry of the last long: the higher of the open and the upper boundary, price"},
    {7, 7, "stop", "stop of the position last managed, price"},
    {8, 8, "short_entry_price", "entry of the last short: the lower of the open and the lower boundary, price"},
    {9, 9, "bar_high", "high of the newest bar, price"},
    {10, 10, "bar_low", "low of the newest bar, price"},
    {11, 11, "target", "target of the position last managed, price"},
    {12, 12, "state_code", "1 closed, 2 nothing, 3 opened, 4 long held, 5 short held, 6 stopped, code"},
    {13, 13, "state_code_copy", "the same as state_code, code"},
    {14, 14, "entry_signal", "1 a long opened, 2 a short opened in this calculation, else 0, code"},
    {15, 15, "managed", "1 when the open position's levels were managed in this calculation, flag"},
    {16, 16, "managed_copy", "the same as managed, flag"},
};

// SWINGRSI's rows; a build without the download has only the first three.
inline constexpr ParamInfo kSwingRsiParams[] = {
    swingLengthAt(0),
    {1, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that rebuilds the profile"},
    {2, "profile_window", R::ClampInt, 1, 299, true, 10, "last bar offset in the profile"},
    {3, "download", R::ExactlyOne, 1, 1, false, kNone, "1.0 requests the one-time box download"},
    {4, "box_interval", R::ClampInt, 1, 4, true, 1, "interval sent with the box request"}};
constexpr std::span<const ParamInfo> swingRsiParams(Build b) {
  return std::span<const ParamInfo>(kSwingRsiParams).first(downloads(b) ? 5 : 3);
}
constexpr std::span<const ParamInfo> vegaParams(Build b) {
  return b == Build::Early ? std::span<const ParamInfo>(kVegaEarlyParams) : std::span<const ParamInfo>(kVegaParams);
}
// The value area, then four rows per downloaded box; a build takes the rows of its boxes.
inline constexpr OutputInfo kSwingRsiOutputs[] = {
    {0, 0, "profile_lower",
     "lower value-area boundary: the nearest bucket below the peak at or below half its volume, price", false,
     kFirstFullProfile},
    {1, 1, "profile_peak", "lower edge of the fullest bucket of the recent bars' volume profile, price", false,
     kFirstFullProfile},
    {2, 2, "profile_upper",
     "upper value-area boundary: the nearest bucket above the peak at or below half its volume, price", false,
     kFirstFullProfile},
    {3, 3, "box1_marker", "marker the box server sends with box 1, code", false, kFirstDownload},
    {4, 4, "box1_level3", "level 3 of box 1 as the box server sends it, price", false, kFirstDownload},
    {5, 5, "box1_level2", "level 2 of box 1 as the box server sends it, price", false, kFirstDownload},
    {6, 6, "box1_level1", "level 1 of box 1 as the box server sends it, price", false, kFirstDownload},
    {7, 7, "box2_marker", "marker the box server sends with box 2, code", false, kFirstDownload},
    {8, 8, "box2_level3", "level 3 of box 2 as the box server sends it, price", false, kFirstDownload},
    {9, 9, "box2_level2", "level 2 of box 2 as the box server sends it, price", false, kFirstDownload},
    {10, 10, "box2_level1", "level 1 of box 2 as the box server sends it, price", false, kFirstDownload},
    {11, 11, "box3_marker", "marker the box server sends with box 3, code", false, kFirstDownload},
    {12, 12, "box3_level3", "level 3 of box 3 as the box server sends it, price", false, kFirstDownload},
    {13, 13, "box3_level2", "level 2 of box 3 as the box server sends it, price", false, kFirstDownload},
    {14, 14, "box3_level1", "level 1 of box 3 as the box server sends it, price", false, kFirstDownload},
    {15, 15, "box4_marker", "marker the box server sends with box 4, code", false, kFirstDownload},
    {16, 16, "box4_level3", "level 3 of box 4 as the box server sends it, price", false, kFirstDownload},
    {17, 17, "box4_level2", "level 2 of box 4 as the box server sends it, price", false, kFirstDownload},
    {18, 18, "box4_level1", "level 1 of box 4 as the box server sends it, price", false, kFirstDownload},
    {19, 19, "box5_marker", "marker the box server sends with box 5, code", false, kFirstDownload},
    {20, 20, "box5_level3", "level 3 of box 5 as the box server sends it, price", false, kFirstDownload},
    {21, 21, "box5_level2", "level 2 of box 5 as the box server sends it, price", false, kFirstDownload},
    {22, 22, "box5_level1", "level 1 of box 5 as the box server sends it, price", false, kFirstDownload},
};
constexpr std::span<const OutputInfo> swingRsiOutputs(Build b) {
  return std::span<const OutputInfo>(kSwingRsiOutputs).first(3 + 4 * static_cast<size_t>(boxCount(b)));
}

inline constexpr ParamInfo kRatioParams[] = {
    {0, "lookback_length", R::ClampInt, 1, 299, true, 5, "bars for the highest high and lowest low"},
    {1, "sum_length", R::ClampInt, 1, 299, true, 5, "range and position values summed"},
    {2, "signal_length", R::ClampInt, 1, 299, true, 5, "oscillator values averaged into the signal"}};
inline constexpr OutputInfo kRatioOutputs[] = {
    {0, 0, "ratio", "summed close positions over summed high-low ranges, scaled to 0..100 less 50, -50..50", false,
     afterBars(plus(-1, 0, 1))},
    {1, 1, "signal", "simple moving average of ratio over signal_length values, -50..50", false,
     afterBars(plus(-2, 0, 1, 2))},
};

inline constexpr ParamInfo kVolDeltaParams[] = {
    {0, "sum_length", R::ClampInt, 1, 299, true, 5, "bars summed"},
    {1, "ema_length", R::ClampInt, 1, 299, true, 1, "EMA length of each sum"}};
inline constexpr OutputInfo kVolDeltaOutputs[] = {
    {0, 0, "up_volume", "EMA of the summed up volume (volume1 above volume2), volume", false,
     afterBars(plus(-1, 0, 1))},
    {1, 1, "down_volume", "EMA of the summed down volume (volume2 above volume1), volume", false,
     afterBars(plus(-1, 0, 1))},
};

inline constexpr ParamInfo kVdvrsParams[] = {
    {0, "volume_sum_length", R::ClampInt, 1, 299, false, kNone, "bars whose volumes are summed"},
    {1, "average_length", R::ClampInt, 1, 299, false, kNone, "balance values averaged"},
    {2, "stochastic_periods", R::ClampInt, 1, 299, false, kNone, "days in the stochastic range (at most 20 used)"},
    {3, "lookback_length", R::ClampInt, 1, 299, false, kNone, "bars for the highest high and lowest low"},
    {4, "ratio_sum_length", R::ClampInt, 1, 299, false, kNone, "range and position values summed"}};
inline constexpr OutputInfo kVdvrsOutputs[] = {
    {0, 0, "result", "average of the stochastic-weighted up minus down volume, volume", false,
     afterEvents(WarmupEvent::NewDate, within(plus(1, 2), 1, 20), plus(0, 1), plus(-1, 3, 4))},
};

inline constexpr ParamInfo kVixDiffParams[] = {
    {0, "momentum_length", R::ClampInt, 1, 299, false, kNone, "bars back for the close change"},
    {1, "smoothing_length", R::ClampInt, 1, 299, false, kNone, "values averaged per stochastic reading"},
    {2, "difference_length", R::ClampInt, 1, 299, false, kNone, "differences averaged for the reference"},
    {3, "stochastic_periods", R::ClampInt, 1, 19, false, kNone, "days in both stochastic ranges"},
    {4, "signal_length", R::ClampInt, 1, 299, false, kNone, "oscillator values averaged into the signal"}};
inline constexpr OutputInfo kVixDiffOutputs[] = {
    {0, 0, "oscillator", "momentum stochastic minus midpoint stochastic, less its own average, fraction of the range",
     false, afterEvents(WarmupEvent::NewDate, plus(1, 3), plus(-1, 1, 2), plus(1, 0))},
    {1, 1, "signal", "average of the oscillator over signal_length values, fraction of the range", false,
     afterEvents(WarmupEvent::NewDate, plus(1, 3), plus(-2, 1, 2, 4), plus(1, 0))},
};

inline constexpr ParamInfo kComboParams[] = {
    {0, "first_length", R::TruncateOnly, 0, 0, true, 25, "first TSI smoothing stage"},
    {1, "second_length", R::TruncateOnly, 0, 0, true, 10, "second TSI smoothing stage"},
    {2, "third_length", R::TruncateOnly, 0, 0, true, 1, "third TSI smoothing stage"},
    {3, "signal_length", R::TruncateOnly, 0, 0, true, 5, "TSI signal line"},
    {4, "squeeze_length", R::TruncateOnly, 0, 0, true, 10, "squeeze window (1..100 used)"},
    {5, "band_factor", R::Unclamped, 0, 0, true, 2.0, "squeeze band multiplier"},
    {6, "channel_factor", R::Unclamped, 0, 0, true, 1.5, "squeeze channel multiplier"},
    {7, "walk_length", R::TruncateOnly, 0, 0, true, 30, "random-walk lookback (1..100 used)"}};
inline constexpr OutputInfo kComboOutputs[] = {
    {0, 0, "tsi", "True Strength Index of the close, -100..100", false, afterBars(plus(2))},
    {1, 1, "tsi_signal", "EMA of tsi over signal_length values, -100..100", false, afterBars(plus(2))},
    {2, 2, "squeeze", "1 while the deviation band lies inside the true-range channel, else 0, flag", false,
     afterBars(within(plus(1, 4), 1, 100))},
    {3, 3, "walk_signal", "1 when the smoothed random-walk index leaves its band, else 0, flag", false,
     afterBars(within(plus(2, 7, 7), 1, 100))},
};

using O = OutsideRule;
// Typed as a span so that it fits the params field of a key row directly; STATICPCL uses it.
inline constexpr std::span<const ParamInfo> kNoParams{};

// Rows in the order keys are compared; only SWINGRSI and VEGA differ per build.
template <Build B>
inline constexpr KeyInfo kKeys[] = {
    {"STATICPCL", "StaticPCL", kNoParams, kStaticPclOutputs, O::MinusOne,
     "Daily pivot levels. At the first bar of each new date it computes the pivot, three supports and three "
     "resistances from the previous day's high, low and last close, with the new day's open.",
     ""},
    {"SWINGRSI", "SwingRSI", swingRsiParams(B), swingRsiOutputs(B), O::Zero,
     "The value area of the recent bars' volume profile: its lower boundary, the price of its fullest bucket and "
     "its upper boundary, rebuilt whenever the swing detector signals a swing of at least signal_level. Where the "
     "build downloads, it also publishes the symbol's price boxes, fetched once from the box server on request.",
     "The full build publishes five downloaded boxes and the single-box build one, and both feed the detector on "
     "every calculation; the standard and early builds have no download (no parameters 3 and 4, no box outputs) "
     "and feed the detector once per new bar."},
    {"FLOATPCL", "FloatPCL", kFloatPclParams, kFloatPclOutputs, O::Zero,
     "Pivot levels of the range between two swing events. When the swing detector signals at least signal_level, "
     "the range's high and low, the close before the event and the open of the event bar give the ten levels.",
     ""},
    {"SWINGPCL", "SwingPCL", kSwingPclParams, kSwingPclOutputs, O::Zero,
     "Pivot levels like FLOATPCL's, from the highest high and lowest low of the newest segment_count closed swing "
     "ranges (of the last ten kept). A range is closed by a swing of at least signal_level.",
     ""},
    {"RATIO", "Ratio", kRatioParams, kRatioOutputs, O::Zero,
     "A slow stochastic centred on zero: the summed distances of the closes above the lowest low over the summed "
     "high-low ranges, scaled to 0..100 and shifted by -50. A simple moving average of it is the signal line; it "
     "computes once per new bar.",
     ""},
    {"VIXDIFF", "VixDiff", kVixDiffParams, kVixDiffOutputs, O::Zero,
     "The difference of two daily range stochastics, one of an overlap- and volume-weighted close momentum and one "
     "of the bar's midpoint, each smoothed and taken relative to its own average (the oscillator), and averaged "
     "once more (the signal). It computes once per new bar; its parameters have no defaults.",
     ""},
    {"VOLDELTA", "VolDelta", kVolDeltaParams, kVolDeltaOutputs, O::Zero,
     "Up and down volume: each bar's volume1 - volume2 is split into its positive and negative part, each side is "
     "summed over sum_length bars and the sum smoothed by an EMA of ema_length. It calculates on every request, so "
     "an update of the newest bar takes one more EMA step.",
     ""},
    {"VDVRS", "VDVRSum", kVdvrsParams, kVdvrsOutputs, O::SameAsOutput0,
     "A moving average of the bar-by-bar volume balance (up-volume sum minus down-volume sum), each balance "
     "weighted by a daily range stochastic of where the close lies in the recent high-low range, centred on zero "
     "and scaled by the log of the volume. It calculates on every request; its parameters have no defaults.",
     ""},
    {"MARKETMAP", "MarketMap", kMarketMapParams, kMarketMapOutputs, O::Zero,
     "The volume-at-price profile of a fixed window of recent bars (first_offset to last_offset bars back) in "
     "bucket_count buckets, scaled so the fullest bucket is 1, with a mark on each peak and zone boundary. It is "
     "rebuilt on every new bar.",
     ""},
    {"SWINGMAP", "SwingMap", kSwingMapParams, kSwingMapOutputs, O::Zero,
     "Records the bar numbers of the last 20 swings of at least signal_level and, on each new bar, builds the "
     "volume-at-price profile of the bars between two chosen swings, with its peak and zone marks and the "
     "window's offsets.",
     ""},
    {"WALLIND", "WallInd", kWallIndParams, kWallIndOutputs, O::Zero,
     "At the end of each range (a new date in mode 0, a swing event in mode 1) a wall from the lowest to the "
     "highest of four reference prices around the range's pivot, with a score of how widely they spread around "
     "the close. The wall is shown while its score does not exceed wall_limit.",
     ""},
    {"COMBO", "TSICombo", kComboParams, kComboOutputs, O::Zero,
     "The True Strength Index of the close with its signal line, a squeeze flag (a deviation band inside a "
     "true-range channel), and a breakout flag of a smoothed random-walk index leaving a band of its own recent "
     "mean and deviation. It computes once per new bar.",
     ""},
    {"VEGA", "Vega", vegaParams(B), kVegaOutputs, O::Zero,
     "Value-area breakouts. On every swing of at least signal_level it rebuilds a 10-bucket volume profile of the "
     "newest bars and takes its value area; from the two boundaries it derives stops and targets for a long and a "
     "short position, which it opens, manages and closes on every calculation.",
     "The early build puts stops an ATR multiple beyond the middle of the old and new boundaries, lets them trail "
     "and allows entries only after a narrow value area (parameters 4 and 10 take effect, no parameter 17); the "
     "others put stops stop_factor value-area widths inside the boundaries, by the rule of level_mode."},
};

}  // namespace tables

// Every default lies within its range where the rule clamps, and is a whole
// number where the rule truncates, so that storing it as given is what setting
// it would store. The one exception is SWINGMAP's signal_level, which starts at
// 0 (outside 1..3) by definition: until the host sets it, every new bar counts
// as a swing.
constexpr bool defaultsInRange(std::span<const KeyInfo> keys) {
  // Stops at the first default that breaks a rule. An empty key table, or a key without
  // parameters, passes.
  for (const KeyInfo& k : keys)
    for (const ParamInfo& p : k.params) {
      // The filler in such rows must not be judged: the 0 in the rows of VIXDIFF lies below their
      // low of 1 and would fail.
      if (!p.hasDefault) continue;
      // Names the two clamping rules only, so a ZeroOrOne default is tested just for being a whole
      // number.
      const bool clamps = p.rule == ParamRule::ClampInt || p.rule == ParamRule::ClampDouble;
      // Written as everything but the two double rules, so a rule added to the enum is held to
      // whole defaults until it is named here.
      const bool truncates = p.rule != ParamRule::ClampDouble && p.rule != ParamRule::Unclamped;
      // The string_view compares the text of the key, where == on two char pointers would compare
      // addresses. All three conditions must hold, so a default of 4 in the same row is still
      // rejected.
      const bool exception = std::string_view(k.key) == "SWINGMAP" && p.index == 4 && p.defaultValue == 0;
      // A default equal to low or high passes, as market map offsets of 0 in 0..299 do.
      if (clamps && !exception && (p.defaultValue < p.low || p.defaultValue > p.high)) return false;
      // The trip through int drops a fraction: 2.5 comes back as 2 and fails, 5 comes back equal.
      // A default too large for int cannot be converted in a constant expression, so it stops the
      // compilation as well.
      if (truncates && p.defaultValue != static_cast<double>(static_cast<int>(p.defaultValue))) return false;
    }
  return true;
}

// The key table of a build, in the order keys are compared.
constexpr std::span<const KeyInfo> keyCatalog(Build build) {
  // A template argument has to be a constant, so each build gets a case of its own; a build known
  // only at run time thereby chooses among finished tables.
  switch (build) {
    case Build::Full: return tables::kKeys<Build::Full>;
    case Build::SingleBox: return tables::kKeys<Build::SingleBox>;
    case Build::Standard: return tables::kKeys<Build::Standard>;
    case Build::Early: return tables::kKeys<Build::Early>;
  }
  // Reached by a Build value without a case above. findKey then finds no key at all, and the check
  // of the defaults passes because it has nothing to look at, so a new build needs its case here.
  return {};
}

// Walks all builds and not only the one being compiled, so a bad default in the early VEGA table
// stops the full build too.
constexpr bool everyDefaultInRange() {
  for (Build b : kAllBuilds)
    if (!defaultsInRange(keyCatalog(b))) return false;
  return true;
}
// applyDefaults relies on this: it copies defaults without calling paramInt or paramDouble, so a
// value out of range would reach the slot as it is.
static_assert(everyDefaultInRange());

// The row of key (exact, case-sensitive), or null.
const KeyInfo* findKey(Build build, const char* key);

// The row of parameter index in a parameter table, or null when it is not there.
const ParamInfo* findParam(std::span<const ParamInfo> params, int index);

// The count c names, with stored(index) the value parameter index holds.
template <class Stored>
constexpr int64_t warmupCount(const WarmupCount& c, Stored stored) {
  int64_t n = 0;
  bool first = true;
  for (const int p : c.params) {
    if (p < 0) continue;
    int64_t v = static_cast<int64_t>(stored(p));
    if (c.high > 0) v = v < c.low ? c.low : v > c.high ? c.high : v;
    n = !c.largest ? n + v : first || v > n ? v : n;
    first = false;
  }
  return n + c.offset;
}

// Whether an output with warm-up w is defined after `bars` new bars and
// `events` of its events, with barsSince(k) the bars from the k-th event on,
// its own bar the first.
template <class Stored, class BarsSince>
constexpr bool warmupDone(const Warmup& w, Stored stored, int64_t bars, int64_t events, BarsSince barsSince) {
  if (w.event == WarmupEvent::None) return bars >= warmupCount(w.bars, stored);
  const int64_t needed = warmupCount(w.events, stored);
  return needed >= 1 && events >= needed && barsSince(needed) >= warmupCount(w.bars, stored);
}

// The row of output index in a key's table, or null.
const OutputInfo* findOutput(std::span<const OutputInfo> outputs, int index);

// A host value brought into the parameter's range by its rule.
int paramInt(const ParamInfo& p, double value);
double paramDouble(const ParamInfo& p, double value);
// What an instance stores for a host value: paramInt where the rule truncates, else paramDouble.
double paramStored(const ParamInfo& p, double value);

}  // namespace qvr
