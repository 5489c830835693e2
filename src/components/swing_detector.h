#pragma once

#include <cstddef>
#include <cstdint>

#include "components/change_history.h"
#include "components/swing_pattern.h"
#include "core/series_buffer.h"

namespace qvr {

// Swing codes -3..3 from a Wilder RSI of the bar's mid price (open + close) / 2,
// smoothed over 3 bars and read against adaptive bands: positive codes for
// troughs, negative for peaks, 0 for nothing.
//
// The RSI's Wilder averages run over every price change fed since construction.
// Rather than replaying that whole list on each feed, the detector keeps the
// recurrence state after all changes but the newest (and after all of them), so
// that appending a change or replacing the newest one costs the same at any
// history length. Only a change of length replays the list, from its first
// entry. The results are the bits the full replay gives.
//
// Each change is stored once, signed: its rise (the change when it is above 0,
// else 0) and its fall (0 when it is above 0, else its negation) follow from it
// exactly, -0.0 and NaN included.
//
// When memory runs out while the change list grows, the detector keeps giving
// exact results from its running state and drops the stored list, which only a
// change of length would need. A later change of length cannot replay what was
// dropped, so it restarts the averages from an empty change list, as a newly
// built detector would, and the list grows again from there.
class SwingDetector {
 public:
  SwingDetector();

  // Length n (at least 1); restarts the warm-up and forgets the last trough and peak.
  void setLength(int n);

  // One feed of a new bar: only its open and close enter the calculation.
  int update(double open, double close);

  // One feed that adds a new bar (newBar true) or replaces the newest one.
  int updateBar(double open, double close, bool newBar);

  int length() const;
  int barsSeen() const;

  // The raw RSI of the last feed.
  double lastRsi() const { return lastRsi_; }
  // Entries of the change list: one per feed once two bars were seen, an update
  // replacing the newest.
  int64_t changeCount() const { return changeCount_; }
  // False while the stored change list is incomplete after its growth failed.
  bool historyKept() const { return historyKept_; }
  const SwingPattern& pattern() const { return pattern_; }

 private:
  // The Wilder averages of the rises and of the falls over one change list,
  // advanced one entry at a time: the first length entries are summed, their
  // mean starts each average, and every later entry adds itself and takes the
  // average off before the division.
  struct WilderAverages {
    double upSum = 0;
    double upAvg = 0;
    double downSum = 0;
    double downAvg = 0;
    void add(double change, int64_t index, int length);
    // add for an index past length - 1.
    void addLater(double change, double length);
  };

  int feed(double open, double close, bool newBar);
  int steadyStep(double mid);
  void forecastTurn(const WilderAverages& a) const;
  double rsiStep(double mid, bool newBar);
  WilderAverages recordChange(double d, bool newBar);
  void dropHistory();
  void addNewest();
  void replayChanges();
  int patternStep(double rsi, double mid, bool newBar);
  int gradeTurn(double rsi, double mid, bool trough);

  int length_ = 5;
  int barsSeen_ = 0;
  // The new bars that may take steadyStep, set by every other feed: 0 until
  // the RSI is past its warm-up and the next change is a later entry of the
  // averages, and then the feeds left until the count reaches its cap.
  int64_t steadyFeeds_ = 0;
  double newestMid_ = 0;  // the mid prices of the newest two feeds
  double previousMid_ = 0;
  int64_t changeCount_ = 0;  // the newest change included
  double newestChange_ = 0;
  WilderAverages before_;  // the averages over every change but the newest
  WilderAverages all_;     // ... and over every change
  double lastRsi_ = 0;
  double smoothedRsi_ = 0;       // the newest smoothed RSI value, s0
  double previousSmoothed_ = 0;  // ... and the one before, s1
  // The comparisons of the turn test, s(k) being the smoothed value k feeds
  // back: each made once, when its newer value comes.
  TurnHistory turns_;
  MirroredSeries<50> rsiHistory_;
  SwingPattern pattern_;
  bool historyKept_ = true;
  ChangeHistory history_;  // every change but the newest, oldest first
};

}  // namespace qvr
