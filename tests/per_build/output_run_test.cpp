// An instance's outputs as one array (outputRun) hold what value reads for each
// index, over every key and index ranges around its outputs; the catalog's
// index ranges (the profiles' buckets and marks) come as one array.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>

#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "support/bars.h"

namespace qvr {
namespace {

TEST(OutputRun, HoldsWhatValueReadsOrIsNull) {
  const auto catalog = keyCatalog(kBuild);
  for (size_t k = 0; k < catalog.size(); ++k) {
    const KeyInfo& key = catalog[k];
    SCOPED_TRACE(key.key);
    std::unique_ptr<Indicator> ind = createIndicator(static_cast<int>(k));
    ind->reset();
    int bar = 0;
    for (const testing::Bar& b : testing::randomWalk(3, 200)) testing::feedWithVolume(*ind, ++bar, b);
    int last = 0;
    for (const OutputInfo& o : key.outputs) {
      last = std::max(last, o.last);
      if (o.first == o.last) continue;
      EXPECT_NE(ind->outputRun(o.first, o.last - o.first + 1), nullptr) << o.name;
    }
    int found = 0;
    for (int first = -3; first <= last + 3; ++first) {
      EXPECT_EQ(ind->outputRun(first, 0), nullptr);
      EXPECT_EQ(ind->outputRun(first, -1), nullptr);
      for (const int count : {1, 2, 17, 100, 199, 700}) {
        const double* run = ind->outputRun(first, count);
        if (run == nullptr) continue;
        ++found;
        for (int j = 0; j < count; ++j)
          ASSERT_EQ(std::bit_cast<uint64_t>(run[j]), std::bit_cast<uint64_t>(ind->value(first + j)))
              << first << " + " << j;
      }
    }
    EXPECT_GT(found, 0);
  }
}

}  // namespace
}  // namespace qvr
