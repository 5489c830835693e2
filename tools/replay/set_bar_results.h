#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// What a nonzero result of QVR_IndicatorSetBar means, in a few words.
std::string setBarResultMeaning(int result);

// The box server a download goes to, as the library reads it: QVR_BOX_SERVER,
// else the library's own default.
std::string boxServerText();

// The set-bar calls that failed (only the box download can), counted by key
// and result with the first place each was seen.
class FailedCalls {
 public:
  // Counts a failure; returns its text ("a failed box download ...").
  std::string note(const std::string& key, int result, const std::string& where);

  // One line per key and result: "warning: KEY: N rows with TEXT, the first at FILE:LINE".
  void report(std::ostream& out, const std::string& prefix) const;

 private:
  struct Tally {
    std::string key;
    int result = 0;
    int64_t count = 0;
    std::string first;
  };
  std::vector<Tally> tallies_;
};
