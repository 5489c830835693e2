#pragma once

namespace qvr {

// What the pattern stage of the swing detector sees of one feed.
struct SwingWindow {
  double s[5] = {};    // the newest five smoothed RSI values, newest at 0
  double avg50 = 0;    // mean of the newest 50 raw RSI values
  double rsi = 0;      // this feed's raw RSI
  double price = 0;    // the mid price stored for this feed
  double mid = 0;      // (open + close) * 0.5 of this feed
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

  // Whether s holds a trough or a peak: grade reads nothing but s for other windows.
  static bool isTurn(const double (&s)[5]) { return isTrough(s) || isPeak(s); }

  void forget();

 private:
  // Every comparison is strict, so a NaN anywhere in a condition makes it false.
  static bool isTrough(const double (&s)[5]) { return s[0] > s[1] && s[2] > s[1] && s[3] > s[2] && s[4] > s[3]; }
  static bool isPeak(const double (&s)[5]) { return s[1] > s[0] && s[1] > s[2] && s[2] > s[3] && s[3] > s[4]; }
};

}  // namespace qvr
