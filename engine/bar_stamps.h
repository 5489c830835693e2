// Bar times from timestamps: the date and time a wall clock shows, made on the
// engine's threads instead of by pandas' field extraction on one.
#pragma once

#include <cstdint>

namespace qvr::engine {

struct DateTime {
  int32_t date;  // yyyymmdd
  int32_t time;  // hhmm
};

// The date and time (seconds and below dropped) of a wall-clock time given in
// nanoseconds from 1970-01-01 00:00, in the proleptic Gregorian calendar; any
// int64 is a day within +-292 years of 1970.
constexpr DateTime wallClock(int64_t nanoseconds) {
  constexpr int64_t kPerMinute = int64_t{60} * 1000 * 1000 * 1000, kMinutesPerDay = 24 * 60;
  const int64_t minutes = nanoseconds / kPerMinute - (nanoseconds % kPerMinute < 0 ? 1 : 0);
  const int64_t days = minutes / kMinutesPerDay - (minutes % kMinutesPerDay < 0 ? 1 : 0);
  const int64_t minute = minutes - days * kMinutesPerDay;
  // The civil date of a day number (days from 1970-01-01), counted in 400-year eras from 0000-03-01.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
  const int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
  const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int32_t>(year * 10000 + month * 100 + day),
          static_cast<int32_t>(minute / 60 * 100 + minute % 60)};
}

}  // namespace qvr::engine
