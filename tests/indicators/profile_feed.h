#pragma once

// Bars for the profile indicators and an instance fed through the bar interface
// as the host feeds it: made as the registry makes it, bar numbers from 1.

#include <memory>
#include <vector>

#include "core/bar_input.h"
#include "support/bars.h"

namespace qvr::testing_profile {

struct ProfileBar {
  double low, high, volume;
  double open = 100.0, close = 100.0;
};

// Bars whose low, high and volume all differ, by bar number. The open and close
// stay at 100, so a swing detector fed them never reports a swing.
inline ProfileBar variedBar(int n) { return {100.0 + n % 7 - n * 0.01, 103.0 + n % 5 + n * 0.02, 10.0 + n % 11}; }

template <typename T>
struct Fed {
  // A new bar (the next bar number), with or without calculation.
  int feed(const ProfileBar& b, bool calculate = true) { return ind.setBar(input(++bar, b), calculate); }
  // An update of the newest bar.
  int update(const ProfileBar& b) { return ind.setBar(input(bar, b), true); }
  void feedVaried(int count) {
    for (int i = 0; i < count; ++i) feed(variedBar(bar + 1));
  }
  std::vector<double> outputs() const {
    std::vector<double> v;
    for (int index = 0; index < 700; ++index) v.push_back(ind.value(index));
    return v;
  }
  double bucket(int j) const { return ind.value(100 + j); }
  double mark(int j) const { return ind.value(500 + j); }

  std::unique_ptr<T> instance = testing::created<T>();
  T& ind = *instance;
  int bar = 0;

 private:
  // The volume reaches the series as the sum of the two figures.
  static BarInput input(int n, const ProfileBar& b) {
    return {n, 1, 0, b.open, b.high, b.low, b.close, b.volume * 0.75, b.volume * 0.25};
  }
};

}  // namespace qvr::testing_profile
