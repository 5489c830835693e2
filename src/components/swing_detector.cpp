#include "components/swing_detector.h"

#include <climits>
#include <cstdint>

#include "core/numeric.h"

namespace qvr {

namespace {

// The rise (change when it is above 0, else +0.0) and the fall (+0.0 when the
// change is above 0, else -change: -0.0 for +0.0, and a NaN negated) of a
// change, each one selection: no branch, which would go either way on random
// prices, and no detour through integer registers on the path from the bar to
// its RSI.
struct RiseAndFall {
  double rise, fall;
  explicit RiseAndFall(double change) {
    const double negated = -change;
    rise = firstIfGreater(change, 0.0);
    fall = firstIfGreater(0.0, negated);
  }
};

}  // namespace

SwingDetector::SwingDetector() = default;

void SwingDetector::WilderAverages::add(double change, int64_t index, int length) {
  if (index > length - 1) return addLater(change, length);
  const RiseAndFall entry(change);
  upSum = upSum + entry.rise;
  downSum = downSum + entry.fall;
  if (index == length - 1) {
    upAvg = upSum / length;
    downAvg = downSum / length;
  }
}

inline void SwingDetector::WilderAverages::addLater(double change, double length) {
  const RiseAndFall entry(change);
  upSum = (upSum + entry.rise) - upAvg;
  upAvg = upSum / length;
  downSum = (downSum + entry.fall) - downAvg;
  downAvg = downSum / length;
}

void SwingDetector::setLength(int n) {
  const int newLength = n >= 1 ? n : 1;
  barsSeen_ = 0;
  steadyFeeds_ = 0;
  pattern_.forget();
  if (newLength == length_) return;
  length_ = newLength;
  replayChanges();
}

int SwingDetector::length() const { return length_; }

int SwingDetector::barsSeen() const { return barsSeen_; }

// The steps of a feed are written apart but meant to be one body: each is
// declared inline so that the compiler folds them into updateBar and update.
inline double SwingDetector::rsiStep(double mid, bool newBar) {
  if (newBar) previousMid_ = newestMid_;
  newestMid_ = mid;
  if (barsSeen_ < INT_MAX) ++barsSeen_;  // beyond INT_MAX feeds nothing depends on the count
  const WilderAverages a = barsSeen_ >= 2 ? recordChange(mid - previousMid_, newBar) : all_;
  lastRsi_ = barsSeen_ <= length_ ? 0.0 : (a.upAvg * 100) / (a.downAvg + a.upAvg);
  steadyFeeds_ = barsSeen_ >= length_ && changeCount_ >= length_ ? INT_MAX - barsSeen_ : 0;
  return lastRsi_;
}

// A new bar past the warm-up (steadyFeeds_), as rsiStep and recordChange take
// it, with none of their tests.
inline int SwingDetector::steadyStep(double mid) {
  const double change = mid - newestMid_;  // taken before the list's store, which may alias any double
  previousMid_ = newestMid_;
  newestMid_ = mid;
  ++barsSeen_;
  --steadyFeeds_;
  WilderAverages averages = all_;
  before_ = averages;
  if (historyKept_ && !history_.push(newestChange_)) [[unlikely]]
    dropHistory();
  ++changeCount_;
  newestChange_ = change;
  averages.addLater(change, length_);
  forecastTurn(averages);
  all_ = averages;
  lastRsi_ = (averages.upAvg * 100) / (averages.downAvg + averages.upAvg);
  return patternStep(lastRsi_, mid, true);
}

// A branch on a forecast of the turn test, for the processor to predict. The
// test itself waits for three divisions in a row (the averages, the RSI, its
// smoothing), and a turn that the processor did not foresee costs it all the
// work it began beyond the test meanwhile. The forecast needs none of them: with
// r1, r2 the RSI of the last two feeds, s0 > s1 wants about
// 3 * r0 > 6 * s1 - 2 * r1 - r2, that is r0 > R = 2 * s1 - (2 * r1 + r2) / 3,
// and the RSI r0 is 100 * U / (U + D) of the sums U and D that the averages
// divide by the length. So a rise is about 100 * U > R * (U + D), a fall the
// converse, and the history says whether a rise or a fall makes a turn. A wrong
// forecast costs a misprediction here and nothing else: the test decides, and
// the branch does nothing (an empty asm statement, as a compiler drops a branch
// whose two ways are the same).
inline void SwingDetector::forecastTurn(const WilderAverages& a) const {
  const double s1 = smoothedRsi_;
  const double r1 = rsiHistory_.at(0);
  const double r2 = rsiHistory_.at(1);
  const double threshold = (s1 + s1) - ((r1 + r1) + r2) * (1.0 / 3);
  const double rsiTerm = 100 * a.upSum;
  const double thresholdTerm = threshold * (a.upSum + a.downSum);
  const bool likelyTurn =
      (turns_.troughReady() & (rsiTerm > thresholdTerm)) | (turns_.peakReady() & (thresholdTerm > rsiTerm));
  if (likelyTurn) asm volatile("");
}

// An update replaces the newest change; otherwise (and on an empty list) the
// change is appended, and the averages over all changes become the averages
// over all but the newest. The averages are read once and kept in locals, so
// that the list's store cannot force them to be read again; the new averages
// over all changes are returned as well as stored.
inline SwingDetector::WilderAverages SwingDetector::recordChange(double d, bool newBar) {
  WilderAverages averages = before_;
  if (newBar || changeCount_ == 0) {
    if (changeCount_ > 0) {
      averages = all_;
      before_ = averages;
      if (historyKept_ && !history_.push(newestChange_)) [[unlikely]]
        dropHistory();
    }
    ++changeCount_;
  }
  newestChange_ = d;
  averages.add(d, changeCount_ - 1, length_);
  all_ = averages;
  return averages;
}

void SwingDetector::dropHistory() {
  history_.release();
  historyKept_ = false;
}

void SwingDetector::addNewest() {
  all_ = before_;
  if (changeCount_ == 0) return;
  all_.add(newestChange_, changeCount_ - 1, length_);
}

// The averages with the current length. Once the stored list is incomplete
// they cannot be rebuilt, and the change list starts again empty.
void SwingDetector::replayChanges() {
  before_ = {};
  if (!historyKept_) {
    changeCount_ = 0;
    newestChange_ = 0;
    historyKept_ = true;
  }
  for (size_t i = 0; i < history_.size(); ++i) before_.add(history_[i], static_cast<int64_t>(i), length_);
  addNewest();
}

// The one branch is on a turn as a whole, which is rarer than either way of
// each comparison.
inline int SwingDetector::patternStep(double rsi, double mid, bool newBar) {
  if (newBar) {
    rsiHistory_.push(rsi);
    previousSmoothed_ = smoothedRsi_;
  } else {
    rsiHistory_.setNewest(rsi);
  }
  const double s0 = rsiHistory_.weightedTotalFrom(rsi, 3) / rsiHistory_.weightsOf(3);
  const double s1 = previousSmoothed_;
  smoothedRsi_ = s0;
  if (newBar)
    turns_.push(s0, s1);
  else
    turns_.replaceNewest(s0, s1);
  const bool trough = turns_.trough();
  const bool peak = turns_.peak();
  if (!(trough | peak)) return 0;
  return gradeTurn(rsi, mid, trough);
}

inline int SwingDetector::feed(double open, double close, bool newBar) {
  const double mid = (open + close) * 0.5;
  if (newBar && steadyFeeds_ > 0) return steadyStep(mid);
  const double rsi = rsiStep(mid, newBar);
  return patternStep(rsi, mid, newBar);
}

// The common call has a body of its own, with newBar known.
int SwingDetector::update(double open, double close) { return feed(open, close, true); }

int SwingDetector::updateBar(double open, double close, bool newBar) { return feed(open, close, newBar); }

// Only a turn needs the 50-value mean, and of it only where it puts the bands
// against s1. Its sum is one long chain of additions; bounds on it come from
// short chains side by side, and almost always already settle every band. Where
// they do not, the chain is added up.
//
// The bounds need values of 0 and above, or NaN, and every raw RSI is one: a
// rise is +0.0 or above and never NaN, a fall 0 or above or NaN, so neither
// Wilder sum goes below 0 (a sum less its own mean over length >= 1 stays at
// +0.0 or above), and up * 100 / (down + up) is +0.0 or above, +infinity or NaN.
int SwingDetector::gradeTurn(double rsi, double mid, bool trough) {
  const double s1 = previousSmoothed_;
  const Bounds total = rsiHistory_.newestNonNegativeSumBounds<50>();
  unsigned bands;
  if (!SwingPattern::bandsWithin(s1, total.low / 50, total.high / 50, bands)) [[unlikely]]
    bands = SwingPattern::bandsOf(s1, rsiHistory_.newestSum<50>() / 50);
  return pattern_.gradeTurn({rsi, mid, mid}, bands, trough);
}

}  // namespace qvr
