/*
 * Turns CSV text into HostBar rows, one for each successful next() call. readHeader has to succeed
 * first: it gives every field a column id in columnOf_ and settles the volume, date and time
 * layout, and next then sends each field of a line to its parser by that id. Both pull their text
 * through readLine, whose line count puts the place into the errors. A false result with error
 * still empty means the end of the input, so callers have to pass in an error that starts empty.
 */
#include "bars_csv.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "csv_cells.h"

namespace {

// The order carries meaning: an id indexes kColumnNames, and next turns kOpen to kVolume into
// places in its table of destinations by subtracting kOpen.
enum Column {
  kBar,
  kDate,
  kDatetime,
  kTimestamp,
  kTime,
  kOpen,
  kHigh,
  kLow,
  kClose,
  kVolume1,
  kVolume2,
  kVolume,
  kColumnCount
};
const char* const kColumnNames[kColumnCount] = {"bar",  "date", "datetime", "timestamp", "time",    "open",
                                                "high", "low",  "close",    "volume1",   "volume2", "volume"};
const char* const kUtf8Bom = "\xEF\xBB\xBF";

std::string lowered(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

// With low 10, high 14, close 13 and volume 200 the share is 0.75, so volume1 is 150 and volume2
// is 50. The test for equal high and low keeps a bar without range from dividing by zero.
void closeLocationSplit(HostBar& b, double volume) {
  const double share = b.high == b.low ? 0.5 : (b.close - b.low) / (b.high - b.low);
  b.volume1 = volume * share;
  b.volume2 = volume - b.volume1;
}

BarsCsvReader::BarsCsvReader(std::istream& in, std::string fileName, VolumeSplit split)
    : in_(in), fileName_(std::move(fileName)), split_(split) {}

std::string BarsCsvReader::location() const { return fileName_ + ":" + std::to_string(lineNumber_); }

std::string BarsCsvReader::where() const { return location() + ": "; }

std::string BarsCsvReader::cellError(size_t field, const std::string& text, const std::string& what) const {
  return where() + "column '" + names_[field] + "': '" + text + "' " + what;
}

// False means the end of the input or bad text, and only bad text sets error. The line is counted
// before the checks so that an error names this line.
bool BarsCsvReader::readLine(std::string& line, std::string& error) {
  if (!std::getline(in_, line)) return false;
  ++lineNumber_;
  if (lineNumber_ == 1 && line.rfind(kUtf8Bom, 0) == 0) line.erase(0, std::strlen(kUtf8Bom));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!isUtf8(line)) {
    error = where() + "not UTF-8 text";
    return false;
  }
  return true;
}

bool BarsCsvReader::readHeader(std::string& error) {
  std::string line;
  do {
    if (!readLine(line, error)) {
      if (error.empty())
        error = fileName_ + ":" + std::to_string(std::max(lineNumber_, 1)) + ": empty file, expected a header line";
      return false;
    }
  } while (blank(line));
  std::string reason;
  if (!splitFields(line, names_, reason)) {
    error = where() + reason;
    return false;
  }
  // The reverse of columnOf_: column id to field index, -1 where the header lacks the column.
  int fieldOf[kColumnCount];
  std::fill(std::begin(fieldOf), std::end(fieldOf), -1);
  std::vector<std::string> low;
  for (size_t i = 0; i < names_.size(); ++i) {
    low.push_back(lowered(names_[i]));
    for (size_t j = 0; j < i; ++j) {
      if (low[j] == low[i]) {
        error = where() + "columns '" + names_[j] + "' and '" + names_[i] + "' name the same column";
        return false;
      }
    }
    int id = -1;
    for (int c = 0; c < kColumnCount; ++c)
      if (low[i] == kColumnNames[c]) id = c;
    if (id >= 0) fieldOf[id] = static_cast<int>(i);
    // Ignored fields get an entry as well, because next takes the size of columnOf_ as the number
    // of fields a line must have.
    columnOf_.push_back(id);
  }
  int dateColumn = -1;
  for (int c : {kDate, kDatetime, kTimestamp}) {
    if (fieldOf[c] < 0) continue;
    if (dateColumn >= 0) {
      error = where() + "columns '" + names_[fieldOf[dateColumn]] + "' and '" + names_[fieldOf[c]] +
              "' both give the bar times";
      return false;
    }
    dateColumn = c;
  }
  if (dateColumn < 0) {
    error = where() +
            "missing column 'date' (bar times: a date column, with a time column or not, or a datetime or "
            "timestamp column)";
    return false;
  }
  if (fieldOf[kTime] >= 0 && dateColumn != kDate) {
    error = where() + "column '" + names_[fieldOf[kTime]] + "' goes with a date column, not with '" +
            names_[fieldOf[dateColumn]] + "'";
    return false;
  }
  for (int c : {kOpen, kHigh, kLow, kClose}) {
    if (fieldOf[c] < 0) {
      error = where() + "missing column '" + kColumnNames[c] + "'";
      return false;
    }
  }
  // A header with volume and volume2 but no volume1 counts as a lone volume too; its volume2 is
  // then ignored below.
  loneVolume_ = fieldOf[kVolume1] < 0 && fieldOf[kVolume] >= 0;
  for (int c : {kVolume1, kVolume2}) {
    if (!loneVolume_ && fieldOf[c] < 0) {
      error = where() + "missing column '" + kColumnNames[c] + "'";
      return false;
    }
  }
  if (!loneVolume_ && split_ == VolumeSplit::CloseLocation) {
    error = where() + "volume_split applies to a lone volume column, and the file has volume1 and volume2";
    return false;
  }
  // Columns the chosen layout does not read are left alone.
  for (int& c : columnOf_) {
    if (c == kVolume2 && loneVolume_) c = -1;
    if (c == kVolume && !loneVolume_) c = -1;
  }
  dateField_ = static_cast<size_t>(fieldOf[dateColumn]);
  integerDates_ = dateColumn == kDate;
  hasTime_ = fieldOf[kTime] >= 0;
  hasBar_ = fieldOf[kBar] >= 0;
  return true;
}

bool BarsCsvReader::readDate(const std::string& text, HostBar& b, std::string& error) {
  // The first date cell fixes the form for the whole file: after 20240105 a later 2024-01-05 is an
  // error, and the other way round.
  if (dateForm_ == DateForm::Unknown) {
    int32_t v = 0;
    dateForm_ = integerDates_ && parseInteger(text, v) ? DateForm::Integer : DateForm::Iso;
  }
  if (dateForm_ == DateForm::Integer) {
    if (parseInteger(text, b.date)) return true;
    error = cellError(dateField_, text, "is not a 32-bit integer");
    return false;
  }
  int32_t time = 0;
  bool withTime = false;
  if (!parseIsoDate(text, b.date, time, withTime)) {
    error = cellError(dateField_, text, "is not a date (YYYY-MM-DD, then HH:MM or HH:MM:SS or not)");
    return false;
  }
  if (withTime && hasTime_) {
    error = cellError(dateField_, text, "gives a time, and so does the time column");
    return false;
  }
  // Columns come in any order, so a time column may already have filled b.time; writing here would
  // wipe it out.
  if (!hasTime_) b.time = time;
  return true;
}

bool BarsCsvReader::next(HostBar& bar, std::string& error) {
  std::string line, reason;
  std::vector<std::string> fields;
  while (readLine(line, error)) {
    if (blank(line)) continue;
    if (!splitFields(line, fields, reason)) {
      error = where() + reason;
      return false;
    }
    if (fields.size() != columnOf_.size()) {
      error =
          where() + "expected " + std::to_string(columnOf_.size()) + " fields, found " + std::to_string(fields.size());
      return false;
    }
    HostBar b;
    // The row number stands unless a bar column replaces it in the loop. Blank lines do not
    // advance it.
    b.bar = ++rowNumber_;
    double volume = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string& f = fields[i];
      switch (columnOf_[i]) {
        case kBar:
        case kTime:
          if (!parseInteger(f, columnOf_[i] == kBar ? b.bar : b.time)) {
            error = cellError(i, f, "is not a 32-bit integer");
            return false;
          }
          break;
        case kDate:
        case kDatetime:
        case kTimestamp:
          if (!readDate(f, b, error)) return false;
          break;
        case kOpen:
        case kHigh:
        case kLow:
        case kClose:
        case kVolume1:
        case kVolume2:
        case kVolume: {
          double* const dest[] = {&b.open, &b.high, &b.low, &b.close, &b.volume1, &b.volume2, &volume};
          if (!parseNumber(f, *dest[columnOf_[i] - kOpen], reason)) {
            error = cellError(i, f, reason);
            return false;
          }
          break;
        }
        default: break;
      }
    }
    // Waits until every field is read, since the split needs high, low and close, which may stand
    // after the volume in the line.
    if (loneVolume_) {
      if (split_ == VolumeSplit::CloseLocation)
        closeLocationSplit(b, volume);
      else
        b.volume1 = volume;
    }
    bar = b;
    return true;
  }
  return false;
}
