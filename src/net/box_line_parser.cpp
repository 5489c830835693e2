#include "net/box_line_parser.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace qvr {
namespace {

bool isClassicSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The characters that a stream extraction of a double takes from the front of
// a field: an optional sign, digits with at most one decimal point and, once a
// digit has been seen, an exponent mark with an optional sign and digits.
struct NumberText {
  std::size_t begin = 0;  // first character, past a leading '+'
  std::size_t end = 0;
  bool convertible = false;  // a mantissa digit, and an exponent digit after an exponent mark
  bool negative = false;
  int64_t magnitude = 0;  // > 0 when a non-zero value is at least 1, <= 0 when it is below 1
};

NumberText scanNumber(std::string_view s) {
  constexpr int64_t kExponentCap = 1'000'000'000;
  NumberText t;
  std::size_t i = 0;
  while (i < s.size() && isClassicSpace(s[i])) ++i;
  t.begin = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    t.negative = s[i] == '-';
    if (!t.negative) t.begin = i + 1;
    ++i;
  }
  bool mantissaDigit = false, point = false, exponentMark = false, exponentDigit = false;
  bool exponentNegative = false, nonZero = false;
  int64_t integerDigits = 0, fractionZeros = 0, exponent = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (isDigit(c) && exponentMark) {
      exponentDigit = true;
      if (exponent < kExponentCap) exponent = exponent * 10 + (c - '0');
    } else if (isDigit(c)) {
      mantissaDigit = true;
      if (c != '0') nonZero = true;
      if (nonZero && !point) ++integerDigits;
      if (!nonZero && point) ++fractionZeros;
    } else if (c == '.' && !point && !exponentMark) {
      point = true;
    } else if ((c == 'e' || c == 'E') && mantissaDigit && !exponentMark) {
      exponentMark = true;
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) exponentNegative = s[++i] == '-';
    } else {
      break;
    }
  }
  t.end = i;
  t.convertible = mantissaDigit && (exponentDigit || !exponentMark);
  if (exponentNegative) exponent = -exponent;
  t.magnitude = integerDigits > 0 ? integerDigits + exponent : exponent - fractionZeros;
  return t;
}

}  // namespace

std::size_t splitFields(std::string_view text, char delimiter, std::span<std::string_view> fields) {
  std::size_t count = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size() && count < fields.size(); ++i) {
    if (i < text.size() && text[i] != delimiter) continue;
    if (i > start) fields[count++] = text.substr(start, i - start);
    start = i + 1;
  }
  return count;
}

// The stream gathers the characters of the number and converts them whole:
// when they do not form a complete number ("1e", "+", ".") the result is 0.0;
// beyond the range of a double it is the largest finite double of that sign
// (so 1e999 reads as DBL_MAX); below the smallest subnormal it is a zero of
// that sign. std::from_chars performs the conversion without consulting any
// locale.
double parseNumber(std::string_view field) {
  const NumberText t = scanNumber(field);
  if (!t.convertible) return 0.0;
  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(field.data() + t.begin, field.data() + t.end, value);
  if (ptr != field.data() + t.end) return 0.0;
  if (ec == std::errc::result_out_of_range) {
    const double limit = t.magnitude > 0 ? DBL_MAX : 0.0;
    return t.negative ? -limit : limit;
  }
  return ec == std::errc() ? value : 0.0;
}

void parseBoxLine(std::string_view line, BoxSlots slots) {
  std::array<std::string_view, kMaxBoxFields> fields;
  const std::size_t count = splitFields(line, ':', std::span(fields).first(4 * slots.count()));
  for (std::size_t k = 0; k < slots.count() && 4 * k + 3 < count; ++k) {
    const double m = parseNumber(fields[4 * k + 3]);
    if (!(m > 0)) continue;
    // A marker beyond the int range still says the box is present.
    slots.marker(k) = m < 2147483648.0 ? static_cast<int32_t>(m) : INT32_MAX;
    for (std::size_t level = 0; level < 3; ++level) slots.levels(k)[level] = parseNumber(fields[4 * k + level]);
  }
}

}  // namespace qvr
