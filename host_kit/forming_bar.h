#pragma once

#include "host_bar.h"

// What a live host sends at call `call` (1..calls) while bar b is still forming:
// the close moved call/calls of the way from the open to the bar's close, the
// high and low the extremes of the prices seen so far (the open and that close),
// both volumes scaled by call/calls. The last call sends the bar itself, so the
// final values are exactly the bar's. Every call keeps the bar's number, date
// and time, so all but the first update the newest bar.
HostBar formingBar(const HostBar& b, int call, int calls);
