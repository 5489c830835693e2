#pragma once

#include <istream>
#include <string>
#include <vector>

#include "host_bar.h"


// Reads bars from a CSV with the header date,time,open,high,low,close,volume1,volume2
// (any order; an optional bar column, otherwise the row number from 1; a lone
// volume column counts as volume1 with volume2 0; any other column is an error).
// Reading stops at the first bad line; error then names the file and line, and
// no part of that line is handed out.
class BarsCsvReader {
 public:
  BarsCsvReader(std::istream& in, std::string fileName);
  bool readHeader(std::string& error);
  // Next bar: true with bar filled, false at the end or on error (error non-empty).
  bool next(HostBar& bar, std::string& error);
  // "FILE:LINE" of the line read last.
  std::string location() const;
  const std::string& fileName() const { return fileName_; }

 private:
  std::string where() const;
  std::istream& in_;
  std::string fileName_;
  int lineNumber_ = 0;
  int rowNumber_ = 0;
  std::vector<int> columnOf_;  // field index -> column id
  bool hasBar_ = false;
  size_t fieldCount_ = 0;
};
