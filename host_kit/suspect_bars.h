#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "bars_csv.h"

// Rows a person replaying a file should hear about. The library computes on
// them as on any other; this only counts them, by kind, with the first place
// each kind was seen. The kinds and their words are those of the Python
// package's check, a time going backwards and a bar number that the library's
// bar feed drops besides.
class SuspectBars {
 public:
  // Looks at the next bar, read at where ("FILE:LINE"). Returns what is
  // suspect about it (the first kind, in the order of the report), or null.
  const char* check(const HostBar& bar, const std::string& where);

  // One line per kind seen: "warning: N rows with KIND, the first at FILE:LINE".
  void report(std::ostream& out, const std::string& prefix) const;

 private:
  enum Kind { kNotFinite, kHighBelowLow, kOutsideRange, kNegativeVolume, kEarlierTime, kDroppedBar, kKindCount };
  struct Tally {
    int64_t count = 0;
    std::string first;
  };
  std::array<Tally, kKindCount> tallies_;
  bool hasPrevious_ = false;
  int previousDate_ = 0;
  int previousTime_ = 0;
  int newestBar_ = 0;  // the feed's newest bar number, 0 before the first
};
