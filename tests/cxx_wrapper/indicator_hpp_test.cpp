// The C++ class of indicator.hpp, linked against the full build's shared library as
// a C++ host links it: each call reaches the C function with its arguments in
// order, and a refused creation is reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvr/indicator.hpp"
#include "support/bits.h"

namespace {

struct Bar {
  int bar, date, time;
  double open, high, low, close, volume1, volume2;
};

// Distinct values in every field, two dates, an update of the newest bar.
const std::vector<Bar> kBars = {
    {1, 20240102, 930, 187.2, 188.4, 186.9, 188.0, 5e5, 4e5}, {2, 20240102, 931, 188.0, 188.9, 187.1, 187.6, 2e5, 3e5},
    {3, 20240103, 930, 188.1, 189.0, 187.5, 188.7, 6e5, 3e5}, {3, 20240103, 930, 188.1, 189.4, 187.5, 189.2, 7e5, 3e5},
    {4, 20240103, 931, 189.2, 190.1, 188.8, 189.9, 1e5, 2e5},
};

using qvr::testing::sameBits;

TEST(CxxIndicator, RefusedCreationIsReportedWithTheKey) {
  for (const char* key : {"NOSUCHKEY", "", "staticpcl"}) {
    try {
      qvrindicators::Indicator ind(key, "AAPL");
      ADD_FAILURE() << "created an instance of '" << key << "' with id " << ind.id();
    } catch (const qvrindicators::CreationError& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("'") + key + "'"), std::string::npos) << e.what();
    }
  }
}

// Every fed bar, parameter and read goes through the class on one instance and
// through the C functions on another; the outputs agree bit for bit.
TEST(CxxIndicator, CallsForwardToTheCFunctions) {
  struct Case {
    const char* key;
    int param;
    double value;
    int lastOutput;
  };
  for (const Case& c :
       {Case{"STATICPCL", 0, 0, 9}, Case{"COMBO", 0, 3, 3}, Case{"VOLDELTA", 0, 2, 1}, Case{"MARKETMAP", 0, 7, 110}}) {
    SCOPED_TRACE(c.key);
    const qvrindicators::Indicator ind(c.key, "AAPL");
    const int id = QVR_IndicatorInit("test", c.key, "AAPL");
    ASSERT_GE(id, 0);
    ind.setParameter(c.param, c.value);
    QVR_IndicatorSetParameter(id, c.param, c.value);
    for (size_t i = 0; i < kBars.size(); ++i) {
      const Bar& b = kBars[i];
      // The first bar is stored without a calculation on both instances.
      if (i == 0) {
        EXPECT_EQ(
            ind.setBarNoCalc(b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2),
            QVR_IndicatorSetBarNoCalc(id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2));
        continue;
      }
      EXPECT_EQ(ind.setBar(b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2),
                QVR_IndicatorSetBar(id, b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2));
      const std::vector<double> all = ind.values(0, c.lastOutput);
      ASSERT_EQ(all.size(), static_cast<size_t>(c.lastOutput + 1));
      for (int k = 0; k <= c.lastOutput; ++k) {
        EXPECT_TRUE(sameBits(ind.value(k), QVR_IndicatorValue(id, k))) << "bar " << b.bar << " output " << k;
        EXPECT_TRUE(sameBits(all[k], ind.value(k))) << "bar " << b.bar << " output " << k;
      }
    }
    EXPECT_EQ(ind.error(), QVR_IndicatorError(id));
  }
}

TEST(CxxIndicator, ValuesTakesBothEndsAndNothingBelowTheFirst) {
  const qvrindicators::Indicator ind("STATICPCL", "AAPL");
  for (const Bar& b : kBars) ind.setBar(b.bar, b.date, b.time, b.open, b.high, b.low, b.close, b.volume1, b.volume2);
  struct Case {
    int first, last;
    size_t size;
  };
  // Indexes outside the key's outputs are read as the library answers them.
  for (const Case& c : {Case{3, 3, 1}, Case{4, 3, 0}, Case{-2, 11, 14}, Case{2147483646, 2147483647, 2},
                        Case{-2147483647 - 1, -2147483647, 2}}) {
    const std::vector<double> got = ind.values(c.first, c.last);
    ASSERT_EQ(got.size(), c.size) << c.first << ".." << c.last;
    for (size_t k = 0; k < got.size(); ++k)
      EXPECT_TRUE(sameBits(got[k], ind.value(static_cast<int>(c.first + static_cast<long long>(k)))));
  }
}

}  // namespace
