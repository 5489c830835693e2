#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qvr {

// The path that answers five boxes a line, or one box a line.
constexpr std::string_view boxRequestPath(std::size_t boxesPerLine) {
  return boxesPerLine == 1 ? "/test/box.php" : "/test/box2.php";
}

// text as a URL query value: every byte but letters, digits and "-._~"
// becomes '%' and two upper-case hexadecimal digits.
std::string percentEncode(std::string_view text);

// "http://" address path "?symbol=" symbol "&interval=" interval, both values
// percent-encoded and the interval in decimal.
std::string boxRequestUrl(std::string_view address, std::string_view path, std::string_view symbol, int32_t interval);

}  // namespace qvr
