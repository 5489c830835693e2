// Instance creation while memory runs out: -1 and nothing changed, or an
// instance that works; never a crash or an exception across the boundary.
#include <gtest/gtest.h>

#include "core/build.h"
#include "core/catalog.h"
#include "failing_allocator.h"
#include "qvr/indicators.h"

namespace qvr {
namespace {

TEST(CreationFaults, AFailedCreationConsumesNoIdAndChangesNothing) {
  for (const KeyInfo& row : keyCatalog(kBuild)) {
    fault::neverFail();
    const int probe = QVR_IndicatorInit("fault", row.key, "SYM");
    ASSERT_GE(probe, 0) << row.key << " is in the key table but cannot be created";
    const long needed = fault::attempted();
    ASSERT_GT(needed, 0) << row.key;
    int expectedNext = probe + 1;
    // Fail the first allocation of a creation (the instance itself) and every
    // later one in turn: creation either answers -1 or gives a working instance.
    for (long k = 0; k < needed; ++k) {
      fault::failAfter(k);
      const int id = QVR_IndicatorInit("fault", row.key, "SYM");
      fault::neverFail();
      if (id < 0) {
        EXPECT_EQ(QVR_IndicatorValue(expectedNext, 0), 0.0);
        EXPECT_EQ(QVR_IndicatorError(expectedNext), nullptr) << row.key << ": no instance behind the id";
        continue;
      }
      EXPECT_EQ(id, expectedNext) << row.key << " failing allocation " << k;
      expectedNext = id + 1;
      // A buffer without storage reads 0 and drops writes; the instance keeps working.
      for (int bar = 1; bar <= 50; ++bar)
        QVR_IndicatorSetBar(id, bar, 20200101 + bar / 10, bar, 100 + bar % 7, 101 + bar % 5, 99 - bar % 3,
                            100 + bar % 4, 500, 400);
      for (int out = -1; out < 30; ++out) (void)QVR_IndicatorValue(id, out);
    }
    EXPECT_EQ(QVR_IndicatorInit("fault", row.key, "SYM"), expectedNext) << row.key;
  }
}

}  // namespace
}  // namespace qvr
