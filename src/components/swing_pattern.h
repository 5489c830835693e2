#pragma once

#include <cstdint>

namespace qvr {

// The comparisons of the turn test over the smoothed RSI values s0 (newest),
// s1, ...: a pair of bits for each step, bit 2k set where s(k) > s(k + 1) (a
// rise) and bit 2k + 1 where s(k + 1) > s(k) (a fall). A trough is a rise after
// three falls (s0 > s1, s2 > s1, s3 > s2, s4 > s3), a peak a fall after three
// rises. Every comparison is strict, so a NaN anywhere in a condition makes it
// false. Tested without a branch: on random prices each comparison goes either
// way.
struct TurnHistory {
  static constexpr uint32_t kTrough = 0b10101001u;  // the rise of step 0, the falls of steps 1..3
  static constexpr uint32_t kPeak = 0b01010110u;    // the fall of step 0, the rises of steps 1..3
  uint32_t steps = 0;

  // A newer value s0 after s1: every step moves one pair up.
  void push(double s0, double s1) { steps = (steps << 2) | pairOf(s0, s1); }
  // The newest value replaced.
  void replaceNewest(double s0, double s1) { steps = (steps & ~3u) | pairOf(s0, s1); }
  bool trough() const { return (steps & kTrough) == kTrough; }
  bool peak() const { return (steps & kPeak) == kPeak; }
  // Whether the next push makes a trough if it is a rise (troughReady) or a peak
  // if it is a fall (peakReady): the three steps before it are already known.
  bool troughReady() const { return (steps & (kTrough >> 2)) == (kTrough >> 2); }
  bool peakReady() const { return (steps & (kPeak >> 2)) == (kPeak >> 2); }

  // The comparisons of five values, newest at 0.
  static TurnHistory of(const double (&s)[5]) {
    TurnHistory h;
    for (int k = 3; k >= 0; --k) h.push(s[k], s[k + 1]);
    return h;
  }

 private:
  static uint32_t pairOf(double s0, double s1) { return uint32_t{s0 > s1} | (uint32_t{s1 > s0} << 1); }
};

// What the pattern stage of the swing detector sees of one feed.
struct SwingWindow {
  double s[5] = {};  // the newest five smoothed RSI values, newest at 0
  double avg50 = 0;  // mean of the newest 50 raw RSI values
  double rsi = 0;    // this feed's raw RSI
  double price = 0;  // the mid price stored for this feed
  double mid = 0;    // (open + close) * 0.5 of this feed
};

// What grading a turn reads of the feed, besides the bands.
struct SwingTurn {
  double rsi = 0;
  double price = 0;
  double mid = 0;
};

// The comparisons of a turn's s1 with the bands that the 50-value mean sets,
// lower = 60 - (100 - avg50) / 1.68 and upper = avg50 / 1.68 + 40: a bit each.
enum TurnBand : unsigned {
  kBelowLowerPlus50 = 1,   // s1 < lower + 50
  kBelowLower = 2,         // s1 < lower
  kAboveLowerMinus50 = 4,  // s1 > lower - 50
  kAboveUpperMinus50 = 8,  // s1 > upper - 50
  kAboveUpper = 16,        // s1 > upper
};

// The last trough and peak of the smoothed RSI, and the grading of a new one
// against the adaptive bands and against the last pattern of the same kind.
struct SwingPattern {
  double troughRsi = 0;
  double troughPrice = 0;
  double peakRsi = 0;
  double peakPrice = 0;

  // 1..3 for a trough (a V after three falls), -1..-3 for a peak (an inverted V
  // after three rises), 0 otherwise. A trough or peak is remembered whatever its
  // code.
  int grade(const SwingWindow& w);

  // The TurnBand bits of s1 against the bands of avg50.
  static unsigned bandsOf(double s1, double avg50) {
    const double lower = 60 - (100 - avg50) / 1.68;
    const double upper = avg50 / 1.68 + 40;
    return (s1 < lower + 50 ? kBelowLowerPlus50 : 0u) | (s1 < lower ? kBelowLower : 0u) |
           (s1 > lower - 50 ? kAboveLowerMinus50 : 0u) | (s1 > upper - 50 ? kAboveUpperMinus50 : 0u) |
           (s1 > upper ? kAboveUpper : 0u);
  }

  // bandsOf for an avg50 known only to lie between low and high. Every band
  // grows with avg50, each step of it a rounding that keeps order, so each bit
  // changes at most once from low to high: where the two ends agree, every
  // avg50 between them gives the same bits. False where they differ (bands then
  // holds the low end's bits, of no use).
  static bool bandsWithin(double s1, double low, double high, unsigned& bands) {
    bands = bandsOf(s1, low);
    return bands == bandsOf(s1, high);
  }

  // grade for a feed known to hold a trough (trough true) or a peak, from its
  // bands, with no branch on them.
  int gradeTurn(const SwingTurn& t, unsigned bands, bool trough);

  // Whether s holds a trough or a peak: grade reads nothing but s for other windows.
  static bool isTurn(const double (&s)[5]) {
    const TurnHistory h = TurnHistory::of(s);
    return h.trough() || h.peak();
  }

  void forget();
};

}  // namespace qvr
