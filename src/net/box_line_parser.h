#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "net/box_slots.h"

namespace qvr {

// The fields of a box line are at most four per box.
inline constexpr std::size_t kMaxBoxFields = 4 * 5;

// Stores the non-empty runs of text between delimiters, in order, into fields
// (as many as it holds; later runs are ignored) and returns how many it stored.
std::size_t splitFields(std::string_view text, char delimiter, std::span<std::string_view> fields);

// The number at the start of field, read as a classic-locale stream extraction
// of a double reads it; 0.0 when none can be read.
double parseNumber(std::string_view field);

// Copies each box that line marks as present (fields 4k..4k+2 the levels,
// field 4k+3 a marker greater than 0) into slot k. A box whose marker field is
// missing from the line is left untouched.
void parseBoxLine(std::string_view line, BoxSlots slots);

}  // namespace qvr
