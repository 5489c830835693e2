#include "net/box_server_address.h"

#include <algorithm>
#include <cstdlib>

namespace qvr {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool allDigits(std::string_view s) { return std::all_of(s.begin(), s.end(), isDigit); }

// The value of 1 to 5 decimal digits, or -1 for anything else.
int smallNumber(std::string_view s) {
  if (s.empty() || s.size() > 5 || !allDigits(s)) return -1;
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value;
}

// Four decimal numbers 0..255 joined by dots, written without leading zeros.
bool isIpv4(std::string_view s) {
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = s.find('.');
    if ((dot == std::string_view::npos) != (i == 3)) return false;
    const std::string_view part = s.substr(0, dot);
    const int value = smallNumber(part);
    if (value < 0 || value > 255 || (part.size() > 1 && part[0] == '0')) return false;
    s.remove_prefix(i == 3 ? s.size() : dot + 1);
  }
  return true;
}

bool isLabel(std::string_view s) {
  return !s.empty() && s.size() <= 63 && s.front() != '-' && s.back() != '-' &&
         std::all_of(s.begin(), s.end(), [](char c) { return isAlnum(c) || c == '-'; });
}

// Dot-separated labels of letters, digits and inner hyphens, the last one not
// all digits (a name made only of numbers must be an IPv4 literal).
bool isHostName(std::string_view s) {
  if (s.size() > 253) return false;
  std::string_view label;
  for (std::size_t start = 0; start <= s.size();) {
    const std::size_t dot = std::min(s.find('.', start), s.size());
    label = s.substr(start, dot - start);
    if (!isLabel(label)) return false;
    start = dot + 1;
  }
  return !allDigits(label);
}

// Hexadecimal groups, colons and dots (for an embedded IPv4 tail): the
// characters of an IPv6 address. Its exact form is left to the client.
bool isIpv6Text(std::string_view s) {
  return s.size() >= 2 && s.size() <= 45 && std::count(s.begin(), s.end(), ':') >= 2 &&
         std::all_of(s.begin(), s.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; });
}

bool isPort(std::string_view s) {
  const int value = smallNumber(s);
  return value >= 1 && value <= 65535;
}

}  // namespace

std::string boxServerAddress() {
  const char* fromEnvironment = std::getenv("QVR_BOX_SERVER");
  if (fromEnvironment != nullptr && fromEnvironment[0] != '\0') return fromEnvironment;
  return QVR_DEFAULT_BOX_SERVER;
}

bool isValidServerAddress(std::string_view address) {
  if (address.starts_with('[')) {
    const std::size_t close = address.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = address.substr(close + 1);
    return isIpv6Text(address.substr(1, close - 1)) && (rest.empty() || (rest[0] == ':' && isPort(rest.substr(1))));
  }
  const std::size_t colon = address.find(':');
  const std::string_view host = address.substr(0, colon);
  return (colon == std::string_view::npos || isPort(address.substr(colon + 1))) && (isIpv4(host) || isHostName(host));
}

}  // namespace qvr
