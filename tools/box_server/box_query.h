#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What a box request asks for, read from its target
// "/test/box2.php?symbol=S&interval=N" (five boxes a line) or
// "/test/box.php?..." (one box a line).
struct BoxQuery {
  int status = 200;     // 200 when the query is sound, else the HTTP status to answer
  std::string problem;  // why it is not, for the log
  std::size_t boxesPerLine = 0;
  std::string symbol;  // percent-decoded
  int32_t interval = 0;
};

// Undoes the library's percent-encoding: "%" and two hexadecimal digits (of
// either case) become that byte, every other byte stands for itself. False
// for a "%" not followed by two hexadecimal digits.
bool percentDecode(std::string_view text, std::string& out);

// True when symbol can be a file name inside the box directory: 1 to 200
// bytes, no "/", "\", "..", NUL or other control byte.
bool isSafeSymbol(std::string_view symbol);

inline constexpr std::size_t kMaxSymbolBytes = 200;

BoxQuery parseBoxTarget(std::string_view target);
