/*
 * Rewrites one status line on standard error while bars are being processed. update decides
 * whether a line is due, show prints it and records the time, and finish adds a last count and a
 * newline only if show has run before. The rate is an average since construction, not since the
 * last refresh.
 */
#include "progress.h"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::chrono::seconds kQuietStart{2};
constexpr std::chrono::milliseconds kRefresh{500};
constexpr int64_t kClockEvery = 256;  // bars between looks at the clock

}  // namespace

bool stderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}

Progress::Progress(bool enabled) : enabled_(enabled), start_(Clock::now()), lastShown_(start_) {}

void Progress::update(int64_t barsDone) {
  // The modulo test spares most calls a clock read; a count that is not a multiple of 256 shows
  // nothing.
  if (!enabled_ || barsDone % kClockEvery != 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuietStart || now - lastShown_ < kRefresh) return;
  show(barsDone, now);
}

void Progress::finish(int64_t barsDone) {
  if (!shown_) return;
  show(barsDone, Clock::now());
  std::fputc('\n', stderr);
}

void Progress::show(int64_t barsDone, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(barsDone) / seconds : 0.0;
  // Trailing blanks wipe what a longer earlier line left behind.
  std::fprintf(stderr, "\rqvr-replay: %lld bars, %.0f bars/s    ", static_cast<long long>(barsDone), rate);
  std::fflush(stderr);
  shown_ = true;
  lastShown_ = now;
}
