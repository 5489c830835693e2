/*
 * Feeds CSV text held in strings through BarsCsvReader and checks the bars, row numbers and error
 * text that come back. The header has to be read first; after that next() hands out one bar per
 * call until it returns false. A false return means either the end of the input or a bad row, and
 * only the error string tells them apart. Most tests go through one helper that runs this
 * sequence, while the volume split test drives the reader itself to pass a third constructor
 * argument.
 */
#include "bars_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace {

struct ReadResult {
  bool headerOk = false;
  std::vector<HostBar> bars;
  std::string error;
};

// Stops after a failed header, so bars stays empty then. Otherwise it collects bars until next()
// returns false; bars read before a bad row are kept, and error stays empty if the input simply
// ended.
ReadResult readAll(const std::string& text) {
  std::istringstream in(text);
  BarsCsvReader reader(in, "bars.csv");
  ReadResult r;
  r.headerOk = reader.readHeader(r.error);
  if (!r.headerOk) return r;
  HostBar b;
  while (reader.next(b, r.error)) r.bars.push_back(b);
  return r;
}

struct BadHeaderCase {
  const char* text;
  const char* error;
};

class BadHeader : public ::testing::TestWithParam<BadHeaderCase> {};

// rfind with start position 0 can match only at the start of the string, so the first check
// demands the file and line prefix, and the second looks for the reason after it.
TEST_P(BadHeader, IsRejectedWithFileLineAndReason) {
  const ReadResult r = readAll(GetParam().text);
  EXPECT_FALSE(r.headerOk);
  EXPECT_EQ(r.error.rfind("bars.csv:1: ", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
}

// The last case shows that column names are matched without regard to case: 'open' and 'Open'
// count as a duplicate.
INSTANTIATE_TEST_SUITE_P(
    Headers, BadHeader,
    ::testing::Values(BadHeaderCase{"", "empty file"},
                      BadHeaderCase{"date,time,open,high,low,volume1,volume2\n", "missing column 'close'"},
                      BadHeaderCase{"date,time,open,high,low,close,volume1\n", "missing column 'volume2'"},
                      BadHeaderCase{"date,time,open,Open,high,low,close,volume\n",
                                    "columns 'open' and 'Open' name the same column"}));

// A lone volume column is split as asked; the split does not apply to volume1 and volume2.
TEST(BarsCsv, VolumeSplitByCloseLocation) {
  // In the first row the close lies (2.5 - 1) / (3 - 1) = 0.75 of the way up from the low, so 75
  // of the 100 goes to volume1 and 25 to volume2. The second row has high equal to low, which
  // would make that division 0 / 0.
  std::istringstream in("date,time,open,high,low,close,volume\n1,0,1,3,1,2.5,100\n1,1,2,2,2,2,10\n");
  BarsCsvReader reader(in, "bars.csv", VolumeSplit::CloseLocation);
  std::string error;
  ASSERT_TRUE(reader.readHeader(error)) << error;
  HostBar b;
  ASSERT_TRUE(reader.next(b, error)) << error;
  EXPECT_EQ(b.volume1, 75);
  EXPECT_EQ(b.volume2, 25);
  ASSERT_TRUE(reader.next(b, error)) << error;
  EXPECT_EQ(b.volume1, 5);  // no range: half
  EXPECT_EQ(b.volume2, 5);
  std::istringstream both("date,time,open,high,low,close,volume1,volume2\n");
  BarsCsvReader refused(both, "bars.csv", VolumeSplit::CloseLocation);
  EXPECT_FALSE(refused.readHeader(error));
  EXPECT_EQ(error, "bars.csv:1: volume_split applies to a lone volume column, and the file has volume1 and volume2");
}

TEST(BarsCsv, ColumnsInAnyOrderWithBomAndBlanks) {
  // The header order differs from the order of HostBar's fields, so a reader that went by position
  // would fail. The text also mixes CRLF and LF line ends, and has spaces around names and
  // numbers.
  const ReadResult r = readAll(
      "\xEF\xBB\xBF"
      "close, open ,high,low,volume2,volume1,time,date\r\n"
      "4,1,5,0.5,7,6,930,20240102\r\n"
      "\n"
      " +4.5 ,2,6,1,0,1e3,931,20240102\n");
  ASSERT_TRUE(r.headerOk) << r.error;
  // An empty error after the loop shows that reading stopped at the end of the input and not at a
  // bad row.
  EXPECT_EQ(r.error, "");
  ASSERT_EQ(r.bars.size(), 2u);
  const HostBar& a = r.bars[0];
  // Without a bar column the reader numbers the bars itself, from 1.
  EXPECT_EQ(a.bar, 1);
  EXPECT_EQ(a.date, 20240102);
  EXPECT_EQ(a.time, 930);
  EXPECT_EQ(a.open, 1);
  EXPECT_EQ(a.high, 5);
  EXPECT_EQ(a.low, 0.5);
  EXPECT_EQ(a.close, 4);
  EXPECT_EQ(a.volume1, 6);
  EXPECT_EQ(a.volume2, 7);
  EXPECT_EQ(r.bars[1].bar, 2);  // row numbers count bars, not blank lines
  EXPECT_EQ(r.bars[1].close, 4.5);
  EXPECT_EQ(r.bars[1].volume1, 1000);
}

TEST(BarsCsv, BarColumnAndLoneVolume) {
  // With a bar column the file's own numbers are kept, gaps included (7, then 9). A lone volume
  // column without a split goes wholly to volume1.
  const ReadResult r = readAll("bar,date,time,open,high,low,close,volume\n7,1,0,1,2,0,1,50\n9,1,1,1,2,0,1,60\n");
  ASSERT_TRUE(r.headerOk) << r.error;
  ASSERT_EQ(r.bars.size(), 2u);
  EXPECT_EQ(r.bars[0].bar, 7);
  EXPECT_EQ(r.bars[1].bar, 9);
  EXPECT_EQ(r.bars[1].volume1, 60);
  EXPECT_EQ(r.bars[1].volume2, 0);
}

struct BadRowCase {
  const char* row;
  const char* error;
};

class BadRow : public ::testing::TestWithParam<BadRowCase> {};

// Two good rows, then the bad one on line 4: the good rows come out, the bad one
// not at all, and the error names line 4.
TEST_P(BadRow, StopsAtTheLineAndNamesIt) {
  // A good row follows the bad one, so a reader that skipped the bad row and went on would return
  // three bars instead of two.
  const ReadResult r = readAll(std::string("date,time,open,high,low,close,volume1,volume2\n"
                                           "1,0,1,2,0,1,5,5\n"
                                           "1,1,1,2,0,1,5,5\n") +
                               GetParam().row + "\n1,3,1,2,0,1,5,5\n");
  ASSERT_TRUE(r.headerOk);
  EXPECT_EQ(r.bars.size(), 2u);
  EXPECT_EQ(r.error.rfind("bars.csv:4: ", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(GetParam().error), std::string::npos) << r.error;
}

// A field must be a number in full: '1.5x' fails although it starts with one. Integer columns also
// refuse fractions and values past 2147483647, such as 3000000000.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadRow,
    ::testing::Values(BadRowCase{"1,2,1,2,0,1,5", "expected 8 fields, found 7"},
                      BadRowCase{"1,2,1,2,0,1,5,5,9", "expected 8 fields, found 9"},
                      BadRowCase{"1,2,1,2,0,abc,5,5", "column 'close': 'abc' is not a number"},
                      BadRowCase{"1,2,1,2,0,,5,5", "column 'close': '' is not a number"},
                      BadRowCase{"1,2,1,2,0,1.5x,5,5", "'1.5x' is not a number"},
                      BadRowCase{"1,2.5,1,2,0,1,5,5", "column 'time': '2.5' is not a 32-bit integer"},
                      BadRowCase{"3000000000,2,1,2,0,1,5,5", "column 'date': '3000000000' is not a 32-bit integer"}));

TEST(BarsCsv, NonFiniteNumbersPassThrough) {
  const ReadResult r = readAll("date,time,open,high,low,close,volume\n1,0,nan,inf,-inf,1e308,0\n");
  // Must be fatal, since the lines below index the first bar.
  ASSERT_EQ(r.bars.size(), 1u) << r.error;
  EXPECT_TRUE(std::isnan(r.bars[0].open));
  EXPECT_TRUE(std::isinf(r.bars[0].high));
  EXPECT_EQ(r.bars[0].close, 1e308);
}

}  // namespace
