#pragma once

#include <cstdint>

namespace qvr {

// The comparisons of the turn test over the smoothed RSI values s0 (newest),
// s1, ...: bit k of rises is set where s(k) > s(k + 1), bit k of falls where
// s(k + 1) > s(k). A trough is a rise after three falls (s0 > s1, s2 > s1,
// s3 > s2, s4 > s3), a peak a fall after three rises. Every comparison is
// strict, so a NaN anywhere in a condition makes it false. Tested without a
// branch: on random prices each comparison goes either way.
struct TurnHistory {
  uint32_t rises = 0;
  uint32_t falls = 0;

  // A newer value: every comparison moves one bit up, bit 0 to be compared.
  void shift() {
    rises <<= 1;
    falls <<= 1;
  }
  // Bit 0 from the newest value s0 and the one before it.
  void compareNewest(double s0, double s1) {
    rises = (rises & ~1u) | uint32_t{s0 > s1};
    falls = (falls & ~1u) | uint32_t{s1 > s0};
  }
  bool trough() const { return ((rises & 1u) | (falls & 14u)) == 15u; }
  bool peak() const { return ((falls & 1u) | (rises & 14u)) == 15u; }

  // The comparisons of five values, newest at 0.
  static TurnHistory of(const double (&s)[5]) {
    TurnHistory h;
    for (int k = 3; k >= 0; --k) {
      h.shift();
      h.compareNewest(s[k], s[k + 1]);
    }
    return h;
  }
};

// What the pattern stage of the swing detector sees of one feed.
struct SwingWindow {
  double s[5] = {};    // the newest five smoothed RSI values, newest at 0
  double avg50 = 0;    // mean of the newest 50 raw RSI values
  double rsi = 0;      // this feed's raw RSI
  double price = 0;    // the mid price stored for this feed
  double mid = 0;      // (open + close) * 0.5 of this feed
};

// What grading a turn reads of the window.
struct SwingTurn {
  double s1 = 0;       // the smoothed RSI value at the turn's bottom or top
  double avg50 = 0;
  double rsi = 0;
  double price = 0;
  double mid = 0;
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

  // grade for a window known to hold a trough (trough true) or a peak, with no
  // branch on the bands: on a turn they wait for the long 50-value mean.
  int gradeTurn(const SwingTurn& t, bool trough);

  // Whether s holds a trough or a peak: grade reads nothing but s for other windows.
  static bool isTurn(const double (&s)[5]) {
    const TurnHistory h = TurnHistory::of(s);
    return h.trough() || h.peak();
  }

  void forget();
};

}  // namespace qvr
