#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "box_store.h"
#include "request_head.h"
#include "request_log.h"

struct ServerLimits {
  int maxConnections = 4096;                // held at once; more wait in the listen backlog
  int maxPerPeer = 64;                      // held at once from one address; more are answered 503
  std::chrono::milliseconds timeout{5000};  // to receive a whole request, and to send the answer
  std::size_t maxRequestBytes = 8192;       // request line and headers together
};

// A plain HTTP/1.1 server of box requests on one thread: an epoll loop over
// non-blocking sockets, one request per connection, one log line each. A
// connection costs its buffer, never a thread, however slowly it sends.
class BoxHttpServer {
 public:
  BoxHttpServer(const BoxStore& store, ServerLimits limits, RequestLog& log);
  ~BoxHttpServer();
  BoxHttpServer(const BoxHttpServer&) = delete;
  BoxHttpServer& operator=(const BoxHttpServer&) = delete;

  // Binds and listens at "HOST:PORT" ("[V6]:PORT" for IPv6; port 0 picks a
  // free one). On failure returns false with the reason in error.
  bool listen(const std::string& address, std::string& error);
  // The address bound, with the port picked: "127.0.0.1:8080".
  const std::string& address() const { return address_; }
  // Serves until stop is set (seen within 100 ms), then closes every connection.
  void serve(const std::atomic<bool>& stop);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Stage { Reading, Writing, Closing };
  struct Connection {
    Connection(std::string peerAddress, std::string host, std::size_t maxRequestBytes)
        : peer(std::move(peerAddress)), peerHost(std::move(host)), head(maxRequestBytes) {}
    std::string peer;      // host:port, for the log
    std::string peerHost;  // what the bound per peer counts
    Stage stage = Stage::Reading;
    RequestHeadReader head;
    std::string out;  // the answer not yet sent
    std::size_t drained = 0;
    Clock::time_point deadline;
  };

  void acceptWaiting();
  void refuse(int fd, const std::string& peer);
  void onReady(int fd, Connection& c, unsigned events);
  void onDeadline(int fd, Connection& c);
  void answer(int fd, Connection& c);
  void sendWaiting(int fd, Connection& c);
  void startClosing(int fd, Connection& c);
  void close(int fd);
  void setDeadline(int fd, Connection& c, Clock::time_point when);
  void watch(int fd, unsigned events, bool added);
  void setAccepting(bool on);
  void logRequest(const Connection& c, int status, const std::string& note);

  const BoxStore& store_;
  ServerLimits limits_;
  RequestLog& log_;
  int listener_ = -1;
  int epoll_ = -1;
  bool accepting_ = false;
  Clock::time_point acceptPausedUntil_;  // after running out of descriptors
  std::string address_;
  std::unordered_map<int, Connection> connections_;
  std::map<std::string, int> perPeer_;
  std::set<std::pair<Clock::time_point, int>> deadlines_;
};
