// Every key takes from the bar feed all that it reads: beside an instance of it
// that takes the whole feed, fed the same bars, it gives the same outputs.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/build.h"
#include "core/catalog.h"
#include "core/key_table.h"
#include "support/bars.h"
#include "support/bits.h"

namespace qvr {
namespace {

// An instance of the key as the registry makes one, with every parameter that
// has no default set to 5 and, where asked, the whole feed.
std::unique_ptr<Indicator> instanceOf(const KeyInfo& key, int keyIndex, bool wholeFeed) {
  std::unique_ptr<Indicator> ind = createIndicator(keyIndex);
  if (wholeFeed) ind->useWholeFeedForTesting();
  ind->reset();
  for (const ParamInfo& p : key.params)
    if (!p.hasDefault) ind->setParameter(p.index, 5);
  return ind;
}

using testing::sameBits;

TEST(FeedUse, EveryKeyGivesTheOutputsOfTheWholeFeed) {
  const std::vector<testing::Bar> walk = testing::randomWalk(11, 1500);
  const auto catalog = keyCatalog(kBuild);
  for (size_t k = 0; k < catalog.size(); ++k) {
    const KeyInfo& key = catalog[k];
    const auto plain = instanceOf(key, static_cast<int>(k), false);
    const auto full = instanceOf(key, static_cast<int>(k), true);
    testing::Random volumes(5);
    int bar = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
      const testing::Bar& b = walk[i];
      // Days of 50 bar numbers, and gaps (filled with copies of the next bar)
      // within a day and across the change of day.
      bar += bar % 50 == 20 || bar % 50 == 48 ? 3 : 1;
      const double volume1 = 100 + volumes.uniform() * 900, volume2 = volumes.uniform() * 500;
      BarInput in{bar, 20200102 + bar / 50, 930 + bar % 50, b.open, b.high, b.low, b.close, volume1, volume2};
      const bool calculate = i % 7 != 3;                               // now and then a bar stored without calculation
      for (int update = 0; update < (i % 4 == 0 ? 2 : 1); ++update) {  // every fourth bar sent twice
        if (update == 1) {
          in.close = (b.high + b.low) / 2;
          in.volume1 += 50;
        }
        ASSERT_EQ(plain->setBar(in, calculate), full->setBar(in, calculate)) << key.key << " bar " << bar;
        for (const OutputInfo& o : key.outputs)
          for (int out = o.first; out <= o.last; ++out)
            ASSERT_TRUE(sameBits(plain->value(out), full->value(out)))
                << key.key << " bar " << bar << " output " << out << ": " << plain->value(out) << " vs "
                << full->value(out);
      }
    }
  }
}

}  // namespace
}  // namespace qvr
