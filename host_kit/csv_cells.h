#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The cells of a bar file, read by the rule that Python's read_bars follows too
// (python/qvrindicators/bar_file.py): each is a pure function, so the two can be
// held to each other case by case.

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isUtf8(std::string_view text);

// Splits one line (without its line feed) into fields. A field may be quoted,
// "" standing for a quote inside; blanks before a field are skipped; a quote
// inside an unquoted field is an ordinary character. Each field is then cut
// of the blanks and tabs around it. Returns false with a reason for text after
// a closing quote, a quoted field that does not end on the line, or a NUL or
// carriage return inside the line.
bool splitFields(std::string_view line, std::vector<std::string>& fields, std::string& reason);

// A decimal number: an optional sign, digits with an optional point (or a
// point and digits), an optional exponent; or nan, inf or infinity in any case.
// False with a reason otherwise, or when it is too large or too small for a
// double (a nonzero value that would read as 0 or infinity).
bool parseNumber(const std::string& text, double& out, std::string& reason);

// An optional sign and digits, within 32 bits.
bool parseInteger(const std::string& text, int32_t& out);

// An ISO date YYYY-MM-DD (years 1678 to 2261, as pandas timestamps hold), then
// optionally a blank or T and HH:MM, HH:MM:SS or HH:MM:SS.fraction. Gives the
// date as yyyymmdd and the time as hhmm (seconds dropped); hasTime false when
// the text holds the date alone.
bool parseIsoDate(const std::string& text, int32_t& date, int32_t& time, bool& hasTime);
