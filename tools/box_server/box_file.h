#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One box as its file writes it: three levels and a marker (present when
// greater than 0), each kept as the text of a finite decimal number so that
// the reply carries exactly what the file says.
struct BoxText {
  std::array<std::string, 4> fields;
};

inline constexpr std::size_t kMaxBoxesPerFile = 5;

// Reads a box file: one box a line, "LEVEL1:LEVEL2:LEVEL3:MARKER"; blank
// lines and lines starting with '#' are skipped; at most five boxes, box 1
// first. On a bad line returns false with "line N: reason" in error.
bool parseBoxFile(std::string_view text, std::vector<BoxText>& boxes, std::string& error);

// The reply body: one line of five boxes (those the file lacks as 0:0:0:0,
// a marker of 0 leaving the client's box as it was), or, for one box a line,
// box 1 alone. Empty when the file holds no box.
std::string boxReply(const std::vector<BoxText>& boxes, std::size_t boxesPerLine);
