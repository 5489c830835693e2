/*
 * Puts set-bar results into words and tallies the failures of a replay. note is called for each
 * failed call and returns its text at once, while report writes one summary line per tally, in the
 * order the failures were first seen.
 */
#include "set_bar_results.h"

#include <cstdlib>

std::string setBarResultMeaning(int result) {
  switch (result) {
    case 0: return "the bar was taken";
    case -1: return "no instance has the id";
    case -2: return "no Internet session could be opened";
    case -3: return "no answer from the box server (no valid address, host not found, no connection, or none in time)";
    default: return "a result the library does not define";
  }
}

std::string boxServerText() {
  const char* server = std::getenv("QVR_BOX_SERVER");
  // An empty variable counts as unset.
  return server != nullptr && server[0] != '\0' ? server : "the library's default server (QVR_BOX_SERVER not set)";
}

namespace {

std::string failureText(int result) {
  return "a failed box download from " + boxServerText() + " (result " + std::to_string(result) + ": " +
         setBarResultMeaning(result) + ")";
}

}  // namespace

std::string FailedCalls::note(const std::string& key, int result, const std::string& where) {
  Tally* tally = nullptr;
  for (Tally& t : tallies_)
    if (t.key == key && t.result == result) tally = &t;
  // Only the first failure of a key and result stores its place. Later ones just raise the count,
  // so failures at rows 5, 6 and 9 give a count of 3 and row 5.
  if (tally == nullptr) tally = &tallies_.emplace_back(Tally{key, result, 0, where});
  ++tally->count;
  return failureText(result);
}

void FailedCalls::report(std::ostream& out, const std::string& prefix) const {
  for (const Tally& t : tallies_) {
    out << prefix << "warning: " << t.key << ": " << t.count << (t.count == 1 ? " row with " : " rows with ")
        << failureText(t.result) << ", the first at " << t.first << "\n";
  }
}
