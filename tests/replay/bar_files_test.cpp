// The table of good and bad bar files that Python's read_bars is run over too
// (tests/python/test_bar_files.py): the same bars, bit for bit, or the same error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "bars_csv.h"

namespace {

namespace fs = std::filesystem;

// The case's bytes: each character of the JSON text one byte.
std::string bytesOf(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {  // two bytes encode U+0080..U+00FF
      // Rebuilds the byte from the low five bits of the lead byte and the low six of the next: C3
      // BF gives 0x03 << 6 = 0xC0, then | 0x3F = 0xFF. The ++i consumes the second byte, so a
      // character above U+00FF in the table would come out wrong.
      out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return out;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  // Each search starts again at the front, so the loop ends only if the new text does not contain
  // the old one.
  for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
  return s;
}

std::string barText(const HostBar& b) {
  std::ostringstream out;
  out << b.bar << "," << b.date << "," << b.time;
  for (double v : {b.open, b.high, b.low, b.close, b.volume1, b.volume2}) {
    char buf[64];
    // 17 significant digits tell any two different finite doubles apart, and -0 from 0, so equal
    // text means equal bits. As text, a NaN also equals a NaN, which it would not as a number.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    out << "," << buf;
  }
  return out.str();
}

// The expected row, its numbers read by strtod, written as barText writes a bar.
std::string expectedText(const std::string& row) {
  std::istringstream in(row);
  std::string cell;
  HostBar b;
  // Both arrays follow the column order of barText; cell i of the row lands in ints[i] below 3 and
  // in reals[i - 3] from there, so a row may hold nine cells at most.
  int* const ints[] = {&b.bar, &b.date, &b.time};
  double* const reals[] = {&b.open, &b.high, &b.low, &b.close, &b.volume1, &b.volume2};
  for (int i = 0; std::getline(in, cell, ','); ++i) {
    if (i < 3)
      *ints[i] = std::atoi(cell.c_str());
    else
      *reals[i - 3] = std::strtod(cell.c_str(), nullptr);
  }
  return barText(b);
}

TEST(BarFiles, EveryCaseReadsAsTabled) {
  std::ifstream table(QVR_BAR_FILES);
  ASSERT_TRUE(table) << QVR_BAR_FILES;
  const nlohmann::json cases = nlohmann::json::parse(table)["cases"];
  ASSERT_FALSE(cases.empty());
  // The process id keeps test processes that run at the same time off each other's file.
  const fs::path file = fs::path(::testing::TempDir()) / ("qvr_bar_files_" + std::to_string(getpid()) + ".csv");
  for (const auto& c : cases) {
    const std::string name = c["name"];
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the next line opens it.
    std::ofstream(file, std::ios::binary) << bytesOf(c["bytes"]);
    std::ifstream in(file, std::ios::binary);
    const VolumeSplit split =
        c.value("split", "volume1") == "close-location" ? VolumeSplit::CloseLocation : VolumeSplit::Volume1;
    BarsCsvReader reader(in, file.string(), split);
    std::string error;
    std::vector<std::string> bars;
    if (reader.readHeader(error)) {
      HostBar b;
      while (reader.next(b, error)) bars.push_back(barText(b));
      // Reading that ends with no error and no bar is turned into an error here, in the words the
      // table expects.
      if (error.empty() && bars.empty()) error = "no bars in " + file.string();
    }
    if (c.contains("error")) {
      EXPECT_EQ(error, replaced(bytesOf(c["error"]), "{file}", file.string())) << name;
    } else {
      EXPECT_EQ(error, "") << name;
      std::vector<std::string> want;
      for (const std::string row : c["bars"]) want.push_back(expectedText(row));
      EXPECT_EQ(bars, want) << name;
    }
  }
  fs::remove(file);
}

}  // namespace
