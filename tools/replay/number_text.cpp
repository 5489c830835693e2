/*
 * Turns a double into text without regard to the locale.
 */
#include "number_text.h"

#include <charconv>

std::string formatNumber(double v) {
  char buf[64];
  // The shortest form takes at most 24 characters, so the buffer always suffices.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
  return std::string(buf, r.ptr);
}
