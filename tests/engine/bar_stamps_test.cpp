// The engine's dates and times from wall-clock stamps, against the standard
// library's calendar, over the int64 range and the days around its turns.
#include "bar_stamps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace qvr::engine {
namespace {

// The calendar's date and time; within a day of the ends of int64 its sums would overflow.
DateTime byCalendar(int64_t count) {
  using namespace std::chrono;
  const sys_time<nanoseconds> at{nanoseconds{count}};
  const sys_days day = floor<days>(at);
  const year_month_day date{day};
  const hh_mm_ss<std::chrono::nanoseconds> clock{at - day};
  return {static_cast<int32_t>(static_cast<int>(date.year()) * 10000 + static_cast<unsigned>(date.month()) * 100 +
                               static_cast<unsigned>(date.day())),
          static_cast<int32_t>(clock.hours().count() * 100 + clock.minutes().count())};
}

TEST(BarStamps, DatesAndTimesAreTheCalendars) {
  constexpr int64_t kMinute = int64_t{60} * 1000 * 1000 * 1000, kDay = 1440 * kMinute;
  std::vector<int64_t> stamps = {0, -1, 1};
  // Each minute's first and last nanosecond through days at the epoch, leap days, century turns and the ends.
  for (const int64_t day : {int64_t{0}, int64_t{-1}, int64_t{11016}, int64_t{-25508}, int64_t{47540}, int64_t{-106751},
                            int64_t{106750}, int64_t{10956}, int64_t{-36524}}) {
    for (int64_t minute = 0; minute < 1440; ++minute) {
      stamps.push_back(day * kDay + minute * kMinute);
      stamps.push_back(day * kDay + (minute + 1) * kMinute - 1);
    }
  }
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int64_t> anywhere(std::numeric_limits<int64_t>::min() + kDay,
                                                  std::numeric_limits<int64_t>::max() - kDay);
  for (int i = 0; i < 200000; ++i) stamps.push_back(anywhere(random));
  for (const int64_t at : stamps) {
    const DateTime want = byCalendar(at), have = wallClock(at);
    ASSERT_EQ(have.date, want.date) << at;
    ASSERT_EQ(have.time, want.time) << at;
  }
}

}  // namespace
}  // namespace qvr::engine
