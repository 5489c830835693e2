#include "components/swing_detector.h"

#include <climits>

namespace qvr {

namespace {

double rise(double change) { return change > 0 ? change : 0.0; }
double fall(double change) { return change > 0 ? 0.0 : -change; }

}  // namespace

SwingDetector::SwingDetector() = default;

void SwingDetector::WilderAverage::add(double entry, int64_t index, int length) {
  sum = sum + entry;
  if (index == length - 1) {
    avg = sum / length;
  } else if (index > length - 1) {
    sum = sum - avg;
    avg = sum / length;
  }
}

void SwingDetector::setLength(int n) {
  const int newLength = n >= 1 ? n : 1;
  barsSeen_ = 0;
  pattern_.forget();
  if (newLength == length_) return;
  length_ = newLength;
  replayChanges();
}

int SwingDetector::length() const { return length_; }

int SwingDetector::barsSeen() const { return barsSeen_; }

int SwingDetector::update(double open, double close) {
  return updateBar(open, close, true);
}

int SwingDetector::updateBar(double open, double close, bool newBar) {
  const double rsi = rsiStep(open, close, newBar);
  return patternStep(rsi, open, close, newBar);
}

double SwingDetector::rsiStep(double open, double close, bool newBar) {
  const double mid = (open + close) * 0.5;
  if (newBar) {
    midPrices_.push(mid);
  } else {
    midPrices_.setNewest(mid);
  }
  if (barsSeen_ < INT_MAX) ++barsSeen_;  // beyond INT_MAX feeds nothing depends on the count
  if (barsSeen_ >= 2) recordChange(midPrices_.at(0) - midPrices_.at(1), newBar);

  lastRsi_ = barsSeen_ <= length_ ? 0.0 : (upAll_.avg * 100) / (downAll_.avg + upAll_.avg);
  return lastRsi_;
}

// An update replaces the newest change; otherwise (and on an empty list) the
// change is appended, and the averages over all changes become the averages
// over all but the newest.
void SwingDetector::recordChange(double d, bool newBar) {
  if (newBar || changeCount_ == 0) {
    if (changeCount_ > 0) {
      upBefore_ = upAll_;
      downBefore_ = downAll_;
      if (historyKept_ && !history_.push(newestChange_)) {
        history_.release();
        historyKept_ = false;
      }
    }
    ++changeCount_;
  }
  newestChange_ = d;
  addNewest();
}

void SwingDetector::addNewest() {
  upAll_ = upBefore_;
  downAll_ = downBefore_;
  if (changeCount_ == 0) return;
  upAll_.add(rise(newestChange_), changeCount_ - 1, length_);
  downAll_.add(fall(newestChange_), changeCount_ - 1, length_);
}

// The averages with the current length. Once the stored list is incomplete
// they cannot be rebuilt, and the change list starts again empty.
void SwingDetector::replayChanges() {
  upBefore_ = {};
  downBefore_ = {};
  if (!historyKept_) {
    changeCount_ = 0;
    newestChange_ = 0;
    historyKept_ = true;
  }
  for (size_t i = 0; i < history_.size(); ++i) {
    const int64_t index = static_cast<int64_t>(i);
    upBefore_.add(rise(history_[i]), index, length_);
    downBefore_.add(fall(history_[i]), index, length_);
  }
  addNewest();
}

int SwingDetector::patternStep(double rsi, double open, double close, bool newBar) {
  if (newBar) {
    rsiHistory_.push(rsi);
  } else {
    rsiHistory_.setNewest(rsi);
  }
  const double smoothed = rsiHistory_.weightedAverage(3);
  if (newBar) {
    smoothedRsi_.push(smoothed);
  } else {
    smoothedRsi_.setNewest(smoothed);
  }
  SwingWindow w;
  double* s = w.s;
  smoothedRsi_.forEachNewest(0, 5, [&](double x) { *s++ = x; });
  // The 50-value mean is a long chain of additions; only a turn needs it.
  if (!SwingPattern::isTurn(w.s)) return 0;
  w.avg50 = rsiHistory_.average(50);
  w.price = midPrices_.at(0);
  w.rsi = rsi;
  w.mid = (open + close) * 0.5;
  return pattern_.grade(w);
}

}  // namespace qvr
