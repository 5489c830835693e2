/*
 * Turns the text of a box file into records of four strings, and such records into the one-line
 * reply. Numbers are parsed only to be checked: the characters themselves, less surrounding
 * blanks, are stored and later joined with colons, so nothing is rounded or reformatted. Neither
 * function keeps state; the vector filled by the parser is the input of the formatter.
 */
#include "box_file.h"

#include <charconv>
#include <cmath>

namespace {

std::string_view trimmed(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool isFiniteNumber(std::string_view s) {
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(v);
}

}  // namespace

bool parseBoxFile(std::string_view text, std::vector<BoxText>& boxes, std::string& error) {
  boxes.clear();
  std::size_t lineNumber = 0;
  for (std::size_t start = 0; start < text.size();) {
    // On a last line without a newline find gives npos; min turns that into the end of the text,
    // and start then passes it and ends the loop.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (boxes.size() == kMaxBoxesPerFile) {
      error = where + "more than " + std::to_string(kMaxBoxesPerFile) + " boxes";
      return false;
    }
    BoxText box;
    std::size_t count = 0;
    // at may equal the line's size, so a trailing colon opens one more, empty field: "1:2:3:"
    // fails on '' as its fourth number, while "1:2:3" fails on the count of 3.
    for (std::size_t at = 0; at <= line.size();) {
      const std::size_t colon = std::min(line.find(':', at), line.size());
      const std::string_view field = trimmed(line.substr(at, colon - at));
      at = colon + 1;
      if (count < box.fields.size()) box.fields[count] = std::string(field);
      // Fields after the fourth are counted but not parsed, so "1:2:3:4:x" is reported as 5
      // fields, not as a bad number.
      if (++count <= box.fields.size() && !isFiniteNumber(field)) {
        error = where + "'" + std::string(field) + "' is not a finite number";
        return false;
      }
    }
    if (count != box.fields.size()) {
      error = where + "expected LEVEL1:LEVEL2:LEVEL3:MARKER, found " + std::to_string(count) + " fields";
      return false;
    }
    boxes.push_back(std::move(box));
  }
  return true;
}

std::string boxReply(const std::vector<BoxText>& boxes, std::size_t boxesPerLine) {
  if (boxes.empty()) return {};
  std::string line;
  for (std::size_t k = 0; k < boxesPerLine; ++k)
    for (std::size_t f = 0; f < 4; ++f) {
      if (!line.empty()) line += ':';
      // With two boxes and boxesPerLine 5 the line has 20 fields, the last 12 of them "0".
      line += k < boxes.size() ? boxes[k].fields[f] : std::string("0");
    }
  return line + "\n";
}
