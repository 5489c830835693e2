// Feeding bars allocates nothing but the swing detector's change list, which
// grows by one block of ChangeHistory::kBlockSize changes (plus, now and then, a
// larger block table) — never once per bar.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/change_history.h"
#include "core/build.h"
#include "core/catalog.h"
#include "failing_allocator.h"
#include "qvr/indicators.h"

namespace qvr {
namespace {

int feedBars(int id, int first, int count, int updatesPerBar) {
  for (int bar = first; bar < first + count; ++bar) {
    const double open = 100 + (bar * 37 % 11) * 0.1;
    for (int u = 0; u <= updatesPerBar; ++u) {
      const double close = open + ((bar * 13 + u * 7) % 9 - 4) * 0.05;
      QVR_IndicatorSetBar(id, bar, 20200101 + bar / 50, bar % 50, open, std::max(open, close) + 0.1,
                          std::min(open, close) - 0.1, close, 300 + u, 200);
    }
  }
  return first + count;
}

TEST(AllocationPerBar, OnlyTheChangeListGrows) {
  constexpr int kBars = 3000;
  for (const KeyInfo& row : keyCatalog(kBuild)) {
    const int id = QVR_IndicatorInit("alloc", row.key, "SYM");
    ASSERT_GE(id, 35) << row.key;
    for (const ParamInfo& p : row.params)
      if (!p.hasDefault) QVR_IndicatorSetParameter(id, p.index, 5);
    QVR_IndicatorSetParameter(id, 6, 1);  // VEGA: both sides tracked
    QVR_IndicatorSetParameter(id, 7, 1);
    const int next = feedBars(id, 1, 500, 2);
    fault::neverFail();
    feedBars(id, next, kBars, 2);
    const long allowed = 2 * (kBars / static_cast<long>(ChangeHistory::kBlockSize) + 1);
    EXPECT_LE(fault::attempted(), allowed) << row.key << " allocates per bar";
  }
}

}  // namespace
}  // namespace qvr
