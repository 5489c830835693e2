#pragma once

#include <string>

#include "core/catalog.h"

// An output's warm-up as a reader wants it, with the key's parameter names:
// "bar 1", "bar lookback_length + sum_length - 1", "new date no. 2", ...
std::string warmupText(const qvr::KeyInfo& key, const qvr::Warmup& w);

// The warm-up's event as a name for programs: "none", "new_date", "swing", ...
const char* warmupEventName(qvr::WarmupEvent e);
