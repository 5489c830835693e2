#pragma once

// What each key offers: its parameters (index, name, rule, range, default) and its
// outputs (index or index range, name), per build. The indicators bring their
// parameters into range through these rows, the registry creates instances in
// the order of the key table, and the replay tool prints the same rows.

#include <cstdint>
#include <span>

#include "core/build.h"

namespace qvr {

enum class ParamRule {
  ClampInt,     // truncated toward zero, then clampInt(low, high)
  ClampDouble,  // clamp(low, high) as a double
  ZeroOrOne,    // truncated toward zero; anything but 0 and 1 becomes 0
  TruncateOnly, // truncated toward zero, not clamped
  Unclamped,    // stored as given
  ExactlyOne,   // only the value 1.0 has an effect (a one-way request)
};

struct ParamInfo {
  int index;
  const char* name;
  ParamRule rule;
  double low;
  double high;
  bool hasDefault;
  double defaultValue;
  const char* note;  // what the parameter does, in a few words
};

// Outputs first..last. A range's name holds "{j}", replaced by index - first.
struct OutputInfo {
  int first;
  int last;
  const char* name;
};

// What an output index outside the table answers.
enum class OutsideRule { Zero, MinusOne, SameAsOutput0 };

struct KeyInfo {
  const char* key;
  const char* className;
  std::span<const ParamInfo> params;
  std::span<const OutputInfo> outputs;
  OutsideRule outside;
};


// Parameter and output tables. Each indicator reads its own rows from here.
namespace tables {

using R = ParamRule;
inline constexpr double kNone = 0;

inline constexpr OutputInfo kPivotOutputs[] = {
    {0, 0, "S3"}, {1, 1, "S2"}, {2, 2, "S1"}, {3, 3, "P"}, {4, 4, "O"},
    {5, 5, "C"},  {6, 6, "PO"}, {7, 7, "R1"}, {8, 8, "R2"}, {9, 9, "R3"}};

inline constexpr ParamInfo kFloatPclParams[] = {
    {0, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {1, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that ends a range"}};

inline constexpr ParamInfo kSwingPclParams[] = {
    {0, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {1, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that ends a range"},
    {2, "segment_count", R::ClampInt, 1, 10, true, 1, "closed ranges that form H and L"}};

inline constexpr ParamInfo kWallIndParams[] = {
    {0, "wall_mode", R::ZeroOrOne, 0, 1, true, 0, "0: ranges end at a new date, 1: at swings"},
    {1, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {2, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that ends a range"},
    {3, "wall_limit", R::Unclamped, 0, 0, true, 10.0, "largest score shown"}};
inline constexpr OutputInfo kWallIndOutputs[] = {
    {0, 0, "wall_low"}, {1, 1, "wall_high"}, {2, 2, "wall_score"}};

inline constexpr ParamInfo kMarketMapParams[] = {
    {0, "bucket_count", R::ClampInt, 1, 199, true, 100, "histogram buckets"},
    {1, "first_offset", R::ClampInt, 0, 299, true, 0, "one end of the bar window"},
    {2, "last_offset", R::ClampInt, 0, 299, true, 0, "other end of the bar window"}};
inline constexpr OutputInfo kMarketMapOutputs[] = {
    {0, 0, "window_low"}, {1, 1, "window_high"}, {100, 298, "bucket_{j}"}, {500, 698, "mark_{j}"}};

inline constexpr ParamInfo kSwingMapParams[] = {
    {0, "bucket_count", R::ClampInt, 1, 199, true, 100, "histogram buckets"},
    {1, "start_swing", R::ClampInt, 0, 19, true, 0, "swing that starts the window (0: newest bar)"},
    {2, "end_swing", R::ClampInt, 0, 19, true, 1, "swing that ends the window (0: newest bar)"},
    {3, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {4, "signal_level", R::ClampInt, 1, 3, true, 0, "smallest swing code recorded (0 until set)"}};
inline constexpr OutputInfo kSwingMapOutputs[] = {
    {0, 0, "window_low"}, {1, 1, "window_high"}, {2, 2, "first_offset"}, {3, 3, "last_offset"},
    {100, 298, "bucket_{j}"}, {500, 698, "mark_{j}"}};

inline constexpr ParamInfo kVegaParams[] = {
    {0, "signal_level", R::ClampInt, 1, 299, true, 2, "smallest swing code that rebuilds the profile"},
    {1, "swing_length", R::ClampInt, 1, 299, true, 7, "detector length and profile window"},
    {3, "unused_3", R::ClampInt, 1, 299, true, 7, "stored, no effect"},
    {4, "unused_4", R::ClampInt, 1, 299, true, 3, "stored, no effect"},
    {5, "profile_scale", R::ClampInt, 1, 299, true, 100, "value of the fullest bucket"},
    {6, "long_enabled", R::ClampInt, 0, 1, true, 0, "track long positions"},
    {7, "short_enabled", R::ClampInt, 0, 1, true, 0, "track short positions"},
    {8, "stop_factor", R::ClampDouble, -3.0, 3.0, true, 1.0, "value-area widths to the stop"},
    {9, "target_percent", R::ClampDouble, -3.0, 3.0, true, 0.25, "target beyond the boundary, percent"},
    {10, "unused_10", R::ClampInt, 1, 100, true, 27, "stored, no effect"},
    {11, "stop_on_extreme", R::ClampInt, 0, 1, true, 0, "test the stop against low/high instead of close"},
    {17, "level_mode", R::ClampInt, 0, 1, true, 1, "stop-level rule"}};
inline constexpr ParamInfo kVegaEarlyParams[] = {
    {0, "signal_level", R::ClampInt, 1, 299, true, 2, "smallest swing code that rebuilds the profile"},
    {1, "swing_length", R::ClampInt, 1, 299, true, 7, "detector length and profile window"},
    {3, "unused_3", R::ClampInt, 1, 299, true, 7, "stored, no effect"},
    {4, "width_length", R::ClampInt, 1, 299, true, 3, "value-area widths averaged for the arm threshold"},
    {5, "profile_scale", R::ClampInt, 1, 299, true, 100, "value of the fullest bucket"},
    {6, "long_enabled", R::ClampInt, 0, 1, true, 0, "track long positions"},
    {7, "short_enabled", R::ClampInt, 0, 1, true, 0, "track short positions"},
    {8, "stop_factor", R::ClampDouble, 0.0, 50.0, true, 2.5, "ATRs from the mid boundary to the stop"},
    {9, "target_percent", R::ClampDouble, 0.0, 50.0, true, 0.25, "target beyond the boundary, percent"},
    {10, "atr_length", R::ClampInt, 1, 100, true, 27, "true ranges averaged into the ATR"},
    {11, "stop_on_extreme", R::ClampInt, 0, 1, true, 0, "test the stop against low/high instead of close"}};
inline constexpr OutputInfo kVegaOutputs[] = {
    {0, 0, "zero_0"}, {1, 1, "zero_1"}, {2, 2, "minus_one"}, {3, 3, "zero_3"},
    {4, 4, "long_exit_price"}, {5, 5, "short_exit_price"}, {6, 6, "long_entry_price"},
    {7, 7, "stop"}, {8, 8, "short_entry_price"}, {9, 9, "bar_high"}, {10, 10, "bar_low"},
    {11, 11, "target"}, {12, 12, "state_code"}, {13, 13, "state_code_copy"},
    {14, 14, "entry_signal"}, {15, 15, "managed"}, {16, 16, "managed_copy"}};

inline constexpr ParamInfo kSwingRsiBoxParams[] = {
    {0, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {1, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that rebuilds the profile"},
    {2, "profile_window", R::ClampInt, 1, 299, true, 10, "last bar offset in the profile"},
    {3, "download", R::ExactlyOne, 1, 1, false, kNone, "1.0 requests the one-time box download"},
    {4, "box_interval", R::ClampInt, 1, 4, true, 1, "interval sent with the box request"}};
inline constexpr ParamInfo kSwingRsiParams[] = {
    {0, "swing_length", R::ClampInt, 1, 299, true, 5, "detector RSI length"},
    {1, "signal_level", R::ClampInt, 1, 3, true, 1, "smallest swing code that rebuilds the profile"},
    {2, "profile_window", R::ClampInt, 1, 299, true, 10, "last bar offset in the profile"}};
inline constexpr OutputInfo kSwingRsiFullOutputs[] = {
    {0, 0, "profile_lower"}, {1, 1, "profile_peak"}, {2, 2, "profile_upper"},
    {3, 3, "box1_marker"}, {4, 4, "box1_level3"}, {5, 5, "box1_level2"}, {6, 6, "box1_level1"},
    {7, 7, "box2_marker"}, {8, 8, "box2_level3"}, {9, 9, "box2_level2"}, {10, 10, "box2_level1"},
    {11, 11, "box3_marker"}, {12, 12, "box3_level3"}, {13, 13, "box3_level2"}, {14, 14, "box3_level1"},
    {15, 15, "box4_marker"}, {16, 16, "box4_level3"}, {17, 17, "box4_level2"}, {18, 18, "box4_level1"},
    {19, 19, "box5_marker"}, {20, 20, "box5_level3"}, {21, 21, "box5_level2"}, {22, 22, "box5_level1"}};
inline constexpr OutputInfo kSwingRsiSingleOutputs[] = {
    {0, 0, "profile_lower"}, {1, 1, "profile_peak"}, {2, 2, "profile_upper"},
    {3, 3, "box1_marker"}, {4, 4, "box1_level3"}, {5, 5, "box1_level2"}, {6, 6, "box1_level1"}};
inline constexpr OutputInfo kSwingRsiOutputs[] = {
    {0, 0, "profile_lower"}, {1, 1, "profile_peak"}, {2, 2, "profile_upper"}};

inline constexpr ParamInfo kRatioParams[] = {
    {0, "lookback_length", R::ClampInt, 1, 299, true, 5, "bars for the highest high and lowest low"},
    {1, "sum_length", R::ClampInt, 1, 299, true, 5, "range and position values summed"},
    {2, "signal_length", R::ClampInt, 1, 299, true, 5, "oscillator values averaged into the signal"}};
inline constexpr OutputInfo kRatioOutputs[] = {{0, 0, "ratio"}, {1, 1, "signal"}};

inline constexpr ParamInfo kVolDeltaParams[] = {
    {0, "sum_length", R::ClampInt, 1, 299, true, 5, "bars summed"},
    {1, "ema_length", R::ClampInt, 1, 299, true, 1, "EMA length of each sum"}};
inline constexpr OutputInfo kVolDeltaOutputs[] = {{0, 0, "up_volume"}, {1, 1, "down_volume"}};

inline constexpr ParamInfo kVdvrsParams[] = {
    {0, "volume_sum_length", R::ClampInt, 1, 299, false, kNone, "bars whose volumes are summed"},
    {1, "average_length", R::ClampInt, 1, 299, false, kNone, "balance values averaged"},
    {2, "stochastic_periods", R::ClampInt, 1, 299, false, kNone, "days in the stochastic range (at most 20 used)"},
    {3, "lookback_length", R::ClampInt, 1, 299, false, kNone, "bars for the highest high and lowest low"},
    {4, "ratio_sum_length", R::ClampInt, 1, 299, false, kNone, "range and position values summed"}};
inline constexpr OutputInfo kVdvrsOutputs[] = {{0, 0, "result"}};

inline constexpr ParamInfo kVixDiffParams[] = {
    {0, "momentum_length", R::ClampInt, 1, 299, false, kNone, "bars back for the close change"},
    {1, "smoothing_length", R::ClampInt, 1, 299, false, kNone, "values averaged per stochastic reading"},
    {2, "difference_length", R::ClampInt, 1, 299, false, kNone, "differences averaged for the reference"},
    {3, "stochastic_periods", R::ClampInt, 1, 19, false, kNone, "days in both stochastic ranges"},
    {4, "signal_length", R::ClampInt, 1, 299, false, kNone, "oscillator values averaged into the signal"}};
inline constexpr OutputInfo kVixDiffOutputs[] = {{0, 0, "oscillator"}, {1, 1, "signal"}};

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
    {0, 0, "tsi"}, {1, 1, "tsi_signal"}, {2, 2, "squeeze"}, {3, 3, "walk_signal"}};

}  // namespace tables

// The key table of a build, in the order keys are compared.
std::span<const KeyInfo> keyCatalog(Build build);

// The row of key (exact, case-sensitive), or null.
const KeyInfo* findKey(Build build, const char* key);

// The row of parameter index in a parameter table, or null when it is not there.
const ParamInfo* findParam(std::span<const ParamInfo> params, int index);

// A host value brought into the parameter's range by its rule.
int paramInt(const ParamInfo& p, double value);
double paramDouble(const ParamInfo& p, double value);

}  // namespace qvr
