/*
 * Checks bars for implausible data and keeps a count and first location for each kind of problem.
 * check tallies every kind a row shows but returns the text of the first alone, or null for none;
 * report prints one warning per kind that occurred. A kind's index ties together its text, its
 * test in check and its tally, so their order must match.
 */
#include "suspect_bars.h"

#include <cmath>

namespace {

const char* const kKindText[] = {
    "a NaN or infinite price or volume",
    "a high below the low, or an open or close outside the range",
    "a negative volume",
    "a date and time earlier than the previous row's",
};

}  // namespace

const char* SuspectBars::check(const CsvBar& b, const std::string& where) {
  const bool earlier =
      hasPrevious_ && (b.date < previousDate_ || (b.date == previousDate_ && b.time < previousTime_));
  // Stored even for a row that is itself earlier: after dates 5, 3, 4 only the 3 is flagged.
  hasPrevious_ = true;
  previousDate_ = b.date;
  previousTime_ = b.time;
  const bool finitePrices = std::isfinite(b.open) && std::isfinite(b.high) && std::isfinite(b.low) &&
                            std::isfinite(b.close);
  // A price that is not finite counts as that alone, not as outside the range as well.
  const bool seen[kKindCount] = {
      !finitePrices || !std::isfinite(b.volume1) || !std::isfinite(b.volume2),
      finitePrices && (b.high < b.low || b.open < b.low || b.open > b.high || b.close < b.low || b.close > b.high),
      b.volume1 < 0 || b.volume2 < 0,
      earlier,
  };
  const char* first = nullptr;
  for (int k = 0; k < kKindCount; ++k) {
    if (!seen[k]) continue;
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
