#pragma once

#include <cstdint>

#include "core/indicator.h"

namespace qvr {

// What a new instance is given before its first bar, wherever it is made: its
// id, its symbol text (or "<unk>", cut to kSymbolTextLength), the status text
// "no error", and its reset (the parameters' defaults).
void startInstance(Indicator& instance, int32_t id, const char* symbolText);

}  // namespace qvr
