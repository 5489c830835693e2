// SwingRSI in the build the unit tests link (standard: no download, one
// detector feed per new bar).
#include "indicators/swing_rsi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "output_view.h"
#include "support/value_area.h"
#include "swing_bars.h"

namespace qvr {
namespace {

using namespace testing;

static_assert(SwingRSI::kBoxCount == 0, "the unit tests link the standard build");

// Bar i goes in as bar number i + 1, with a volume that varies from bar to bar.
int feedWithVolume(Indicator& ind, size_t i, const Bar& b, bool calculate = true) {
  // Volumes run from 100 to 349: index 7 gives 7 * 37 = 259, 259 % 250 = 9, so 109. The second
  // volume is half the first, so the two fields never carry equal values.
  const double volume = 100.0 + static_cast<double>((i * 37) % 250);
  return ind.setBar({static_cast<int32_t>(i + 1), 1, 0, b.open, b.high, b.low, b.close, volume, 0.5 * volume},
                    calculate);
}

using Profile = test::ValueArea;
using test::valueAreaOf;

// Outputs 0, 1 and 2 are read in the order lower, peak, upper, the mapping that the last test
// checks against the members.
Profile outputs(const SwingRSI& s) { return {s.value(0), s.value(1), s.value(2)}; }

TEST(SwingRSI, OutputsStartAtZero) {
  const auto s = testing::created<SwingRSI>();
  // Indexes -1 and 3 to 29 name no output in this build and must read 0.0 as well.
  for (int i = -1; i < 30; ++i) EXPECT_EQ(s->value(i), 0.0) << i;
}

TEST(SwingRSI, WithoutTheDownloadParametersThreeAndFourAreIgnored) {
  const auto s = testing::created<SwingRSI>();
  s->setParameter(3, 1.0);
  s->setParameter(4, 3.0);
  // An index below zero must not reach a neighbouring field, which is why the level and the window
  // are checked for their defaults of 1 and 10.
  s->setParameter(-1, 2.0);
  EXPECT_FALSE(s->downloadRequested);
  EXPECT_EQ(s->boxInterval, 0);
  EXPECT_EQ(s->signalLevel, 1);
  EXPECT_EQ(s->profileWindow, 10);
}

struct ProfileCase {
  int length, signalLevel, window;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing case as its
// three settings instead of raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) {
  *os << "length " << c.length << ", level " << c.signalLevel << ", window " << c.window;
}

class SwingRSIProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(SwingRSIProfile, EachQualifyingSignalPublishesTheValueAreaOfTheWindow) {
  const auto [length, level, window] = GetParam();
  const std::vector<Bar> bars = randomWalk(7, 3000);
  const std::vector<size_t> events = swingEvents(bars, length, level);
  // A walk with hardly any signals would let the comparison below pass without testing much.
  ASSERT_GE(events.size(), 5u);

  const auto s = testing::created<SwingRSI>();
  s->setParameter(0, length);
  s->setParameter(1, level);
  s->setParameter(2, window);
  Profile expected;
  size_t next = 0, changes = 0;
  for (size_t i = 0; i < bars.size(); ++i) {
    ASSERT_EQ(feedWithVolume(*s, i, bars[i]), 0);
    if (next < events.size() && events[next] == i) {
      const Profile before = expected;
      // Must follow the feed: the value area is taken from the bars the indicator holds, and bar i
      // has to be among them.
      expected = valueAreaOf(*s, window);
      changes += !(expected == before);
      ++next;
    }
    // Compared on each bar, not just at events, so an output that moves without a qualifying
    // signal fails too.
    ASSERT_EQ(outputs(*s), expected) << "bar " << i;
  }
  EXPECT_GT(changes, events.size() / 4);  // the outputs do move
}

INSTANTIATE_TEST_SUITE_P(Settings, SwingRSIProfile,
                         ::testing::Values(ProfileCase{5, 1, 10}, ProfileCase{3, 3, 25}, ProfileCase{8, 2, 1},
                                           ProfileCase{5, 1, 299}, ProfileCase{1, 1, 10}));

TEST(SwingRSI, UpdatesOfTheNewestBarAreNotSeen) {
  const std::vector<Bar> bars = randomWalk(11, 400);
  const auto plain = testing::created<SwingRSI>(), updated = testing::created<SwingRSI>();
  for (size_t i = 0; i < bars.size(); ++i) {
    feedWithVolume(*plain, i, bars[i]);
    feedWithVolume(*updated, i, bars[i]);
    // The same bar number again, with another close: no new bar.
    Bar moved = bars[i];
    moved.close += 5.0;
    EXPECT_EQ(feedWithVolume(*updated, i, moved), 0);
    // Puts the original values back, so that both instances hold the same bars when the next one
    // is calculated. Otherwise a later value area could differ because of the moved close and not
    // because the detector saw an update.
    feedWithVolume(*updated, i, bars[i]);
    ASSERT_EQ(updated->detector.barsSeen(), plain->detector.barsSeen());
    ASSERT_EQ(outputs(*updated), outputs(*plain)) << "bar " << i;
  }
}

TEST(SwingRSI, ANewSwingLengthRestartsTheDetectorAndKeepsTheOutputs) {
  const std::vector<Bar> bars = randomWalk(3, 600);
  const auto s = testing::created<SwingRSI>();
  SwingDetector reference;
  reference.setLength(5);
  for (size_t i = 0; i < 300; ++i) {
    feedWithVolume(*s, i, bars[i]);
    reference.update(bars[i].open, bars[i].close);
  }
  const Profile kept = outputs(*s);
  // If the outputs were still zero, clearing them and keeping them would look the same below.
  ASSERT_NE(kept.peak, 0.0);
  s->setParameter(0, 9);
  EXPECT_EQ(s->detector.barsSeen(), 0);
  EXPECT_EQ(s->detector.length(), 9);
  EXPECT_EQ(outputs(*s), kept);

  // From here on the signals are those of the reference restarted at length 9.
  reference.setLength(9);
  Profile expected = kept;
  for (size_t i = 300; i < bars.size(); ++i) {
    feedWithVolume(*s, i, bars[i]);
    // The absolute value lets a signal of either sign qualify. The 1 and the 10 are the default
    // level and window, which this test leaves unset.
    if (std::abs(reference.update(bars[i].open, bars[i].close)) >= 1) expected = valueAreaOf(*s, 10);
    ASSERT_EQ(outputs(*s), expected) << "bar " << i;
  }
}

TEST(SwingRSI, OutputsStayZeroUntilTheFirstQualifyingSignal) {
  const std::vector<Bar> bars = randomWalk(5, 500);
  const std::vector<size_t> events = swingEvents(bars, 5, 3);
  ASSERT_FALSE(events.empty());
  const auto s = testing::created<SwingRSI>();
  s->setParameter(1, 3);
  // The loop stops one bar before the first event, and feeding that bar must then move the
  // outputs. Parameter 0 stays unset, so the test relies on a default swing length of 5, the one
  // passed to swingEvents.
  for (size_t i = 0; i < events[0]; ++i) {
    feedWithVolume(*s, i, bars[i]);
    ASSERT_EQ(outputs(*s), Profile{}) << "bar " << i;
  }
  feedWithVolume(*s, events[0], bars[events[0]]);
  EXPECT_NE(outputs(*s), Profile{});
}

// Every read of value(index) is the plain reading of the members the output comes from.
TEST(SwingRSI, EveryReadIsThePlainReadingOfTheMembers) {
  testing::expectReadsMatch<SwingRSI>(
      [](const SwingRSI& x, int i) {
        return i == 0 ? x.profileLower : i == 1 ? x.profilePeak : i == 2 ? x.profileUpper : 0.0;
      },
      {{0, 2}});
}

}  // namespace
}  // namespace qvr
