#pragma once

#include <chrono>
#include <cstdint>

// True when standard error is a terminal (a person watching), false when it goes
// to a file or a pipe.
bool stderrIsTerminal();

// A progress line on standard error for replays that take more than a moment:
// bars done and bars per second, rewritten in place. It appears only after the
// first seconds and only when enabled (see stderrIsTerminal).
class Progress {
 public:
  explicit Progress(bool enabled);
  // Call after each bar with the number of bars done so far.
  void update(int64_t barsDone);
  // Ends the line (if one was shown) with the final count.
  void finish(int64_t barsDone);

 private:
  using Clock = std::chrono::steady_clock;
  void show(int64_t barsDone, Clock::time_point now);

  bool enabled_ = false;
  bool shown_ = false;
  Clock::time_point start_{};
  Clock::time_point lastShown_{};
};
