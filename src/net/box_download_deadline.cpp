/*
 * Parses an environment setting by hand, with the default as the answer to anything unusable.
 */
#include "net/box_download_deadline.h"

#include <cstdlib>
#include <string_view>

namespace qvr {

std::chrono::milliseconds boxDownloadDeadline() {
  const char* setting = std::getenv("QVR_BOX_DEADLINE_MS");
  if (setting == nullptr || setting[0] == '\0') return kDefaultBoxDeadline;
  long long value = 0;
  for (const char c : std::string_view(setting)) {
    if (c < '0' || c > '9') return kDefaultBoxDeadline;
    value = value * 10 + (c - '0');
    // Testing after every digit keeps value at most 600000 before the next multiplication, so long
    // input cannot overflow.
    if (value > kLongestBoxDeadline.count()) return kDefaultBoxDeadline;
  }
  return value >= 1 ? std::chrono::milliseconds(value) : kDefaultBoxDeadline;
}

}  // namespace qvr
