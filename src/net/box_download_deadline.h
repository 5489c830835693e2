#pragma once

#include <chrono>

namespace qvr {

inline constexpr std::chrono::milliseconds kDefaultBoxDeadline{60000};
inline constexpr std::chrono::milliseconds kLongestBoxDeadline{600000};

// How long a whole box download may take: the environment variable
// QVR_BOX_DEADLINE_MS when it holds a whole number of milliseconds from 1 to
// kLongestBoxDeadline (decimal digits alone), otherwise kDefaultBoxDeadline.
// Read anew for every download, as the server address is.
std::chrono::milliseconds boxDownloadDeadline();

}  // namespace qvr
