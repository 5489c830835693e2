#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// The server's log, written to a file descriptor by a thread of its own, so
// that a stream that blocks (a pipe nobody reads) never holds up an answer.
// Lines wait in a bounded queue; when it is full, a line is dropped and
// counted, and the count is written as soon as the stream takes lines again.
class RequestLog {
 public:
  explicit RequestLog(int fd, std::size_t maxQueuedBytes = 64 * 1024);
  // Writes what is queued, giving up after a second of a blocked stream.
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Queues one line (without its line feed); never waits on the stream.
  void write(std::string_view line);

 private:
  void run();
  bool writeAll(std::string_view bytes);
  bool gaveUp();  // stopped, and the grace for what was queued ran out

  using Clock = std::chrono::steady_clock;

  const int fd_;
  const std::size_t maxQueuedBytes_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string queued_;
  std::uint64_t dropped_ = 0;
  bool stopping_ = false;
  Clock::time_point stopDeadline_;
  std::thread writer_;  // last: started once the rest is set up
};
