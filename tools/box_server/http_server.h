#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>

#include "box_store.h"

struct ServerLimits {
  int maxConnections = 64;                  // served at once; more are answered 503
  std::chrono::milliseconds timeout{5000};  // to receive a whole request, and for each send
  std::size_t maxRequestBytes = 8192;       // request line and headers together
};

// A plain HTTP/1.1 server of box requests: one request per connection, each on
// a thread of its own, one log line each.
class BoxHttpServer {
 public:
  BoxHttpServer(const BoxStore& store, ServerLimits limits, std::ostream& log)
      : store_(store), limits_(limits), log_(log) {}
  ~BoxHttpServer();
  BoxHttpServer(const BoxHttpServer&) = delete;
  BoxHttpServer& operator=(const BoxHttpServer&) = delete;

  // Binds and listens at "HOST:PORT" ("[V6]:PORT" for IPv6; port 0 picks a
  // free one). On failure returns false with the reason in error.
  bool listen(const std::string& address, std::string& error);
  // The address bound, with the port picked: "127.0.0.1:8080".
  const std::string& address() const { return address_; }
  // Serves until stop is set, then waits for the requests under way.
  void serve(const std::atomic<bool>& stop);

 private:
  void handle(int fd, std::string peer);
  void logLine(const std::string& line);

  const BoxStore& store_;
  ServerLimits limits_;
  std::ostream& log_;
  std::mutex logMutex_;
  int listener_ = -1;
  std::string address_;
  std::atomic<int> active_{0};
};
