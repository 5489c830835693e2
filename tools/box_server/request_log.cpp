#include "request_log.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// A write of at most this many bytes fits a pipe that polls writable, so the
// writer never blocks inside write() and always sees a stop in time.
constexpr std::size_t kWriteBytes = 4096;
constexpr auto kStopGrace = std::chrono::seconds(1);

}  // namespace

RequestLog::RequestLog(int fd, std::size_t maxQueuedBytes)
    : fd_(fd), maxQueuedBytes_(maxQueuedBytes), writer_([this] { run(); }) {}

RequestLog::~RequestLog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    stopDeadline_ = Clock::now() + kStopGrace;
  }
  wake_.notify_one();
  writer_.join();
}

void RequestLog::write(std::string_view line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queued_.size() + line.size() + 1 > maxQueuedBytes_) {
      ++dropped_;
      return;
    }
    queued_.append(line);
    queued_ += '\n';
  }
  wake_.notify_one();
}

void RequestLog::run() {
  std::string batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !queued_.empty() || dropped_ > 0; });
      if (stopping_ && queued_.empty() && dropped_ == 0) return;
      batch.swap(queued_);
      queued_.clear();
      if (dropped_ > 0)
        batch +=
            "qvr-box-server: " + std::to_string(dropped_) + " log lines dropped while the log stream was blocked\n";
      dropped_ = 0;
    }
    if (!writeAll(batch)) return;
    batch.clear();
    if (gaveUp()) return;
  }
}

bool RequestLog::gaveUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  return stopping_ && Clock::now() > stopDeadline_;
}

// False when the stream failed or the grace after a stop ran out.
bool RequestLog::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    pollfd p{fd_, POLLOUT, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready < 0 && errno != EINTR) return false;
    if (ready <= 0 || !(p.revents & POLLOUT)) {
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      if (gaveUp()) return false;
      continue;
    }
    const ssize_t n = ::write(fd_, bytes.data(), std::min(bytes.size(), kWriteBytes));
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}
