/*
 * Keeps a running tally of odd rows. Each check compares a bar with what earlier ones left behind,
 * gathers its findings in a bit mask and counts every bit set, so rows must come in feeding order.
 */
#include "suspect_bars.h"

#include <cmath>

namespace {

// Indexed by bit number, so the order must match SuspectValueKind followed by Kind.
const char* const kKindText[] = {
    "NaN or infinite prices or volumes",
    "a high below the low",
    "an open or close outside the high-low range",
    "negative volumes",
    "a date and time earlier than the previous row's",
    "a bar number that neither starts a new bar nor updates the newest one",
};

}  // namespace

const char* SuspectBars::check(const HostBar& b, const std::string& where) {
  // Must run before the fields are overwritten. The comparison is with the row just before, not
  // the latest time seen: on one date, after 1000 and 930, 945 is not earlier.
  const bool earlier = hasPrevious_ && (b.date < previousDate_ || (b.date == previousDate_ && b.time < previousTime_));
  hasPrevious_ = true;
  previousDate_ = b.date;
  previousTime_ = b.time;
  // The feed stores nothing for a bar number below its newest one.
  const bool dropped = b.bar < newestBar_;
  if (!dropped) newestBar_ = b.bar;
  const unsigned kinds =
      suspectKinds(b) | static_cast<unsigned>(earlier) << kEarlierTime | static_cast<unsigned>(dropped) << kDroppedBar;
  const char* first = nullptr;
  for (int k = 0; k < kKindCount; ++k) {
    if ((kinds >> k & 1) == 0) continue;
    // The old count is zero only at a kind's first sighting, so later rows leave its place alone.
    if (tallies_[k].count++ == 0) tallies_[k].first = where;
    if (first == nullptr) first = kKindText[k];
  }
  return first;
}

void SuspectBars::report(std::ostream& out, const std::string& prefix) const {
  for (int k = 0; k < kKindCount; ++k) {
    const Tally& t = tallies_[k];
    if (t.count == 0) continue;
    out << prefix << "warning: " << t.count << (t.count == 1 ? " row with " : " rows with ") << kKindText[k]
        << ", the first at " << t.first << "\n";
  }
}
