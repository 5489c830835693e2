// Instance creation while memory runs out: an instance exists whole or creation
// answers -1, consumes no id and changes nothing; never a crash or an exception
// across the boundary.
#include <gtest/gtest.h>

#include "core/build.h"
#include "core/catalog.h"
#include "failing_allocator.h"
#include "qvr/indicators.h"

namespace qvr {
namespace {

// The id the next creation gives: the first with no instance behind it.
int nextId() {
  int id = 35;
  while (QVR_IndicatorError(id) != nullptr) ++id;
  return id;
}

TEST(CreationFaults, AFailedCreationConsumesNoIdAndChangesNothing) {
  constexpr long kMostAllocations = 1000;
  for (const KeyInfo& row : keyCatalog(kBuild)) {
    const int expected = nextId();
    // Fail the first allocation of a creation (the instance itself), then the
    // second (a series of a component, or the registry's table), and so on, until
    // a creation needs no more allocations than were let through. Every failure
    // answers -1: no instance comes into being with a series that lacks its
    // storage, which would answer plausible zeros.
    int id = -1;
    long k = 0;
    for (; k < kMostAllocations && id < 0; ++k) {
      fault::failAfter(k);
      id = QVR_IndicatorInit("fault", row.key, "SYM");
      const long attempts = fault::attempted();
      fault::neverFail();
      if (id >= 0) {
        EXPECT_LE(attempts, k) << row.key << ": created although allocation " << k << " failed";
        break;
      }
      ASSERT_GT(attempts, k) << row.key << " is in the key table but cannot be created (allocation " << k
                             << " never reached)";
      EXPECT_EQ(QVR_IndicatorValue(expected, 0), 0.0) << row.key;
      EXPECT_EQ(QVR_IndicatorError(expected), nullptr) << row.key << ": no instance behind the id";
    }
    EXPECT_GT(k, 0) << row.key << ": the instance itself is allocated";
    EXPECT_EQ(id, expected) << row.key;
  }
}

}  // namespace
}  // namespace qvr
