/*
 * Checks and converts CSV text without keeping any state: a UTF-8 test, a splitter for one line,
 * and parsers for the cells it yields. The parsers take a cell only when the whole text fits the
 * form, so trailing characters make it fail instead of being dropped. An output may be written
 * before a later check fails, as parseIsoDate does with date, so results count only after a true
 * return.
 */
#include "csv_cells.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>

bool isUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Bytes 0x80 to 0xC1 and those above 0xF4 cannot lead a sequence and fall through to the
    // refusal below.
    size_t extra = 0;
    unsigned low = 0x80, high = 0xBF;  // the range of the byte after the lead byte
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    // The lead byte counts among the n - i bytes left: E2 82 at the end of the text has 2 left and
    // needs 3, and is refused before anything past the end is read.
    if (n - i <= extra) return false;
    if (s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k <= extra; ++k)
      if (s[i + k] < 0x80 || s[i + k] > 0xBF) return false;
    i += extra + 1;
  }
  return true;
}

namespace {

std::string trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only a is lowered, so b must be given in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The decimal form of parseNumber, without its sign: digits, point, exponent.
bool isDecimal(std::string_view s) {
  // Digits on both sides of the point count together, so 5. and .5 pass while a lone point does
  // not.
  size_t i = 0, digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t start = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    if (i == start) return false;
  }
  return i == s.size();
}

// The month must be 1 to 12, as it indexes the table; parseIsoDate tests that first.
int daysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The number of the digits at text[at..at+count-1], or -1 when they are not all digits.
int digitsAt(const std::string& text, size_t at, size_t count) {
  if (at + count > text.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

}  // namespace

// Walks the line one character at a time. A quote opens a quoted field only as the first character
// after any spaces; later in a plain field it is ordinary text. On failure fields may hold the
// ones before the bad one.
bool splitFields(std::string_view line, std::vector<std::string>& fields, std::string& reason) {
  enum State { kStart, kPlain, kQuoted, kQuoteInQuoted };
  fields.clear();
  std::string field;
  State state = kStart;
  for (const char c : line) {
    if (c == '\0' || c == '\r') {
      reason = c == '\0' ? "a NUL byte in the line" : "a carriage return inside the line";
      return false;
    }
    switch (state) {
      case kStart:
        if (c == '"') {
          state = kQuoted;
        } else if (c == ',') {
          fields.push_back(std::string());
        } else if (c != ' ') {
          field += c;
          state = kPlain;
        }
        break;
      case kPlain:
        if (c == ',') {
          fields.push_back(trimmed(field));
          field.clear();
          state = kStart;
        } else {
          field += c;
        }
        break;
      case kQuoted:
        if (c == '"')
          state = kQuoteInQuoted;
        else
          field += c;
        break;
      case kQuoteInQuoted:
        // A doubled quote stands for one, so "a""b" gives a"b.
        if (c == '"') {
          field += c;
          state = kQuoted;
        } else if (c == ',') {
          fields.push_back(trimmed(field));
          field.clear();
          state = kStart;
        } else {
          // Even a space between the closing quote and the comma ends up here.
          reason = "text after a closing quote";
          return false;
        }
        break;
    }
  }
  if (state == kQuoted) {
    reason = "a quoted field that does not end on its line";
    return false;
  }
  // The last field has no comma after it, so a line ending in a comma gives an empty field here.
  fields.push_back(trimmed(field));
  return true;
}

bool parseNumber(const std::string& text, double& out, std::string& reason) {
  std::string_view s(text);
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (equalsIgnoringCase(s, "nan") || equalsIgnoringCase(s, "inf") || equalsIgnoringCase(s, "infinity")) {
    out = std::tolower(static_cast<unsigned char>(s[0])) == 'n' ? std::nan("") : HUGE_VAL;
    if (negative) out = -out;
    return true;
  }
  // from_chars would stop quietly at the x of 12x, so the form is checked in full first and its
  // end pointer needs no test.
  if (!isDecimal(s)) {
    reason = "is not a number";
    return false;
  }
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  if (r.ec == std::errc::result_out_of_range) {
    reason = "is out of the range of a double";
    return false;
  }
  if (negative) out = -out;
  return true;
}

bool parseInteger(const std::string& text, int32_t& out) {
  const size_t digits = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (digits == text.size()) return false;
  for (size_t i = digits; i < text.size(); ++i)
    if (!isDigit(text[i])) return false;
  // from_chars reads a minus itself but refuses a plus, so only the plus is skipped.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(first, text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool parseIsoDate(const std::string& text, int32_t& date, int32_t& time, bool& hasTime) {
  const int year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
  // A day that is not -1 proves the text has at least 10 characters, so text[4] and text[7] exist;
  // the order of the tests matters.
  if (year < 0 || month < 0 || day < 0 || text[4] != '-' || text[7] != '-') return false;
  if (year < 1678 || year > 2261 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  date = year * 10000 + month * 100 + day;
  time = 0;
  hasTime = text.size() > 10;
  if (!hasTime) return true;
  if (text[10] != ' ' && text[10] != 'T') return false;
  const int hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2);
  if (hour < 0 || minute < 0 || text.size() < 16 || text[13] != ':' || hour > 23 || minute > 59) return false;
  // 09:35 becomes 935. Seconds and their fraction are checked below but dropped.
  time = hour * 100 + minute;
  if (text.size() == 16) return true;
  const int second = digitsAt(text, 17, 2);
  if (text[16] != ':' || second < 0 || second > 59) return false;
  if (text.size() == 19) return true;
  if (text[19] != '.' || text.size() == 20) return false;
  for (size_t i = 20; i < text.size(); ++i)
    if (!isDigit(text[i])) return false;
  return true;
}
