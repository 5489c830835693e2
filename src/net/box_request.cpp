#include "net/box_request.h"

#include <charconv>

namespace qvr {

std::string percentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(3 * text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

std::string boxRequestUrl(std::string_view address, std::string_view path, std::string_view symbol, int32_t interval) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, interval).ptr;
  std::string url = "http://";
  url.append(address).append(path);
  url.append("?symbol=").append(percentEncode(symbol));
  url.append("&interval=").append(percentEncode(std::string_view(digits, end - digits)));
  return url;
}

}  // namespace qvr
