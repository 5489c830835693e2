#pragma once

#include <istream>
#include <string>
#include <vector>

#include "host_bar.h"

// How a lone volume column is split: all of it volume1, or by where the close
// lies in the bar's range (see closeLocationSplit).
enum class VolumeSplit { Volume1, CloseLocation };

// Reads bars from a CSV file by the rule Python's read_bars follows too. UTF-8
// text (a byte-order mark is skipped), lines ending in LF or CRLF, blank lines
// skipped, fields quoted or not (see splitFields). The header names columns in
// any case: open, high, low, close; volume1 and volume2, or volume alone; the
// bar times from one of date (yyyymmdd integers or ISO dates), datetime or
// timestamp (ISO dates), with an integer time column (hhmm) or, without one,
// the time of the ISO dates (0 for dates alone); an optional bar column
// (otherwise the row number from 1). Other columns are left alone. Reading
// stops at the first bad line; error then names the file and line, and no
// part of that line is handed out.
class BarsCsvReader {
 public:
  BarsCsvReader(std::istream& in, std::string fileName, VolumeSplit split = VolumeSplit::Volume1);
  bool readHeader(std::string& error);
  // Next bar: true with bar filled, false at the end or on error (error non-empty).
  bool next(HostBar& bar, std::string& error);
  // "FILE:LINE" of the line read last.
  std::string location() const;
  const std::string& fileName() const { return fileName_; }

 private:
  bool readLine(std::string& line, std::string& error);
  bool readDate(const std::string& text, HostBar& b, std::string& error);
  std::string where() const;
  std::string cellError(size_t field, const std::string& text, const std::string& what) const;

  std::istream& in_;
  std::string fileName_;
  VolumeSplit split_;
  int lineNumber_ = 0;
  int rowNumber_ = 0;
  std::vector<int> columnOf_;       // field index -> column id, -1 for a column left alone
  std::vector<std::string> names_;  // as the header writes them
  size_t dateField_ = 0;
  bool hasTime_ = false;
  bool hasBar_ = false;
  bool loneVolume_ = false;
  enum class DateForm { Unknown, Integer, Iso } dateForm_ = DateForm::Unknown;
  bool integerDates_ = false;  // the date column may hold integers
};

// volume1 the share of volume given by where the close lies in the bar's range
// (all of it at the high, none at the low, half with no range), volume2 the rest.
void closeLocationSplit(HostBar& b, double volume);
