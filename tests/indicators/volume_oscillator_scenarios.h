#pragma once

// Bar sequences with hand-worked outputs, shared by the unit tests and the host
// tests of VOLDELTA, VDVRS and VIXDIFF.
namespace qvr::scenarios {

// VOLDELTA with its defaults (sum of 5, no smoothing). Bar deltas +3, -2, 0,
// +5, -1, +4, -6; bars 6 and 7 push bars 1 and 2 out of the sums.
struct VolumeStep {
  double volume1, volume2, up, down;
};
inline constexpr VolumeStep kVolDeltaDefaults[] = {{4, 1, 3, 0}, {1, 3, 3, 2}, {6, 6, 3, 2}, {5, 0, 8, 2},
                                                   {2, 3, 8, 3}, {7, 3, 9, 3}, {0, 6, 9, 7}};

// VDVRS with parameters {1, 2, 2, 1, 1} on daily bars with high 12, low 10,
// volume1 1 and volume2 -3: total volume -2 (used without a logarithm), up
// volume 4. Location (close - 10) / 2; input (location - 0.5) * -2; the reading
// is its stochastic over the two previous days; the result averages two
// balances 4 * |reading|.
inline constexpr double kVdvrsHigh = 12, kVdvrsLow = 10, kVdvrsVolume1 = 1, kVdvrsVolume2 = -3;
struct VdvrsStep {
  double close, input, reading, result;
};
inline constexpr VdvrsStep kVdvrsBalance[] = {
    {11.5, -0.5, 0.0, 0.0},                                  // two empty periods: range 0..0
    {10.5, 0.5, 2.0, 4.0},                                   // range -0.5..0
    {12.0, -1.0, -0.5, 5.0},                                 // range -0.5..0.5
    {10.0, 1.0, 2.0 / 1.5, (4.0 * (2.0 / 1.5) + 2.0) / 2.0}  // range -1..0.5
};

// VIXDIFF with parameters {1, 1, 2, 2, 2} on daily bars without volume, open =
// close = mid: the momentum reading is 0 and the midpoint's stochastic G over
// the two previous days is 0, 20/10, (15-10)/10, (30-15)/5. Differences -G;
// oscillator = difference - mean of two differences; signal = mean of two.
struct MidStep {
  double mid, oscillator, signal;
};
inline constexpr MidStep kVixDiffMidpoint[] = {
    {10, 0.0, 0.0}, {20, -1.0, -0.5}, {15, 0.75, -0.125}, {30, -1.25, -0.25}};

}  // namespace qvr::scenarios
