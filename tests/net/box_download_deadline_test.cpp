/*
 * Checks how boxDownloadDeadline() turns QVR_BOX_DEADLINE_MS into a time limit: whole milliseconds
 * from 1 to 600000 are taken, and other text gives kDefaultBoxDeadline. Each case sets the
 * variable through a ScopedEnvironment before the call.
 */
#include "net/box_download_deadline.h"

#include <gtest/gtest.h>

#include "support/box_test_server.h"

namespace qvr {
namespace {

using namespace std::chrono_literals;

TEST(BoxDownloadDeadline, TakesWholeMillisecondsFromOneTo600000) {
  const struct {
    const char* setting;
    std::chrono::milliseconds deadline;
  } cases[] = {{"1", 1ms}, {"1500", 1500ms}, {"600000", 600000ms}, {"0042", 42ms}};
  // Leading zeros do not make a number octal: "0042" is 42 ms.
  for (const auto& c : cases) {
    test::ScopedEnvironment set("QVR_BOX_DEADLINE_MS", c.setting);
    EXPECT_EQ(boxDownloadDeadline(), c.deadline) << c.setting;
  }
}

TEST(BoxDownloadDeadline, AnythingElseIsTheDefault) {
  for (const char* setting :
       {"", "0", "600001", "99999999999999999999999", "-5", "+5", " 5", "5 ", "5ms", "1.5", "1e3", "0x10", "abc"}) {
    test::ScopedEnvironment set("QVR_BOX_DEADLINE_MS", setting);
    EXPECT_EQ(boxDownloadDeadline(), kDefaultBoxDeadline) << '"' << setting << '"';
  }
  // A null value stands for an absent variable.
  test::ScopedEnvironment unset("QVR_BOX_DEADLINE_MS", nullptr);
  EXPECT_EQ(boxDownloadDeadline(), 60000ms);
}

}  // namespace
}  // namespace qvr
