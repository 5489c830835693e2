#include "bars_csv.h"

#include <charconv>
#include <cstring>

namespace {

// The order must match kColumnNames. kVolume is a header alias: readHeader turns it into kVolume1,
// or, where volume1 is present too, its fields are ignored.
enum Column { kBar, kDate, kTime, kOpen, kHigh, kLow, kClose, kVolume1, kVolume2, kVolume, kColumnCount };
const char* const kUtf8Bom = "\xEF\xBB\xBF";
const char* const kColumnNames[kColumnCount] = {"bar",  "date",  "time",    "open",    "high",
                                                "low",  "close", "volume1", "volume2", "volume"};

// Splits at each comma, quotes having no special meaning: "a,,b," gives four fields, the second
// and fourth empty. The '\r' of a CRLF ending goes first, since the trimming covers only blanks
// and tabs.
std::vector<std::string> splitCsvLine(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const size_t b = f.find_first_not_of(" \t");
    const size_t e = f.find_last_not_of(" \t");
    fields.push_back(b == std::string::npos ? std::string() : f.substr(b, e - b + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

template <typename T>
bool parseField(const std::string& s, T& out) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  // from_chars accepts no leading plus, so one is skipped. With an integer T "1.5" leaves ".5"
  // unread and is refused; with a floating-point T "nan" and "inf" are accepted.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, out);
  return ec == std::errc() && ptr == last && first != last;
}

}  // namespace

BarsCsvReader::BarsCsvReader(std::istream& in, std::string fileName) : in_(in), fileName_(std::move(fileName)) {}

std::string BarsCsvReader::location() const { return fileName_ + ":" + std::to_string(lineNumber_); }

std::string BarsCsvReader::where() const { return location() + ": "; }

bool BarsCsvReader::readHeader(std::string& error) {
  std::string line;
  if (!std::getline(in_, line)) {
    lineNumber_ = 1;
    error = where() + "empty file, expected a header line";
    return false;
  }
  ++lineNumber_;
  // Left in place, the byte order mark would become part of the first name and make it unknown.
  if (line.rfind(kUtf8Bom, 0) == 0) line.erase(0, std::strlen(kUtf8Bom));
  const auto names = splitCsvLine(line);
  bool seen[kColumnCount] = {};
  for (const auto& name : names) {
    int id = -1;
    for (int c = 0; c < kColumnCount; ++c)
      if (name == kColumnNames[c]) id = c;
    // Names must match exactly, case included; a comma at the end of the header makes an empty
    // name, which is refused here.
    if (id < 0) {
      error = where() + "unknown column '" + name + "' (known: bar, date, time, open, high, low, close, volume1, volume2, volume)";
      return false;
    }
    if (seen[id]) {
      error = where() + "column '" + name + "' appears twice";
      return false;
    }
    seen[id] = true;
    columnOf_.push_back(id);
  }
  // Taken before the alias below sets seen[kVolume1], so that volume2 is demanded only of files
  // that name volume1 themselves: volume alone is enough, volume1 alone is not.
  const bool hasVolume1 = seen[kVolume1];
  if (seen[kVolume] && !hasVolume1) {
    for (int& c : columnOf_)
      if (c == kVolume) c = kVolume1;
    seen[kVolume1] = true;
  }
  for (int c : {kDate, kTime, kOpen, kHigh, kLow, kClose, kVolume1}) {
    if (!seen[c]) {
      error = where() + "missing column '" + kColumnNames[c] + "'";
      return false;
    }
  }
  if (!seen[kVolume2] && hasVolume1) {
    error = where() + "missing column 'volume2'";
    return false;
  }
  hasBar_ = seen[kBar];
  fieldCount_ = names.size();
  return true;
}

bool BarsCsvReader::next(HostBar& bar, std::string& error) {
  std::string line;
  while (std::getline(in_, line)) {
    ++lineNumber_;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const auto fields = splitCsvLine(line);
    if (fields.size() != fieldCount_) {
      error = where() + "expected " + std::to_string(fieldCount_) + " fields, found " + std::to_string(fields.size());
      return false;
    }
    HostBar b;
    b.bar = ++rowNumber_;
    for (size_t i = 0; i < fields.size(); ++i) {
      const int c = columnOf_[i];
      bool ok = true;
      switch (c) {
        case kBar: ok = parseField(fields[i], b.bar); break;
        case kDate: ok = parseField(fields[i], b.date); break;
        case kTime: ok = parseField(fields[i], b.time); break;
        case kOpen: ok = parseField(fields[i], b.open); break;
        case kHigh: ok = parseField(fields[i], b.high); break;
        case kLow: ok = parseField(fields[i], b.low); break;
        case kClose: ok = parseField(fields[i], b.close); break;
        case kVolume1: ok = parseField(fields[i], b.volume1); break;
        case kVolume2: ok = parseField(fields[i], b.volume2); break;
        default: break;
      }
      if (!ok) {
        const bool integer = c == kBar || c == kDate || c == kTime;
        error = where() + "column '" + kColumnNames[c] + "': '" + fields[i] + "' is not " +
                (integer ? "a 32-bit integer" : "a number");
        return false;
      }
    }
    bar = b;
    return true;
  }
  return false;
}
