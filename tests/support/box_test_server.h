#pragma once

// A scripted HTTP server on 127.0.0.1 for the box download tests, and the
// helpers that keep every request of a test on this machine.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qvr::test {

// What the server does with one connection, after reading its request.
struct ScriptedReply {
  std::vector<std::string> pieces;     // written in order, one send each
  std::chrono::milliseconds pause{0};  // wait before every piece but the first
  bool answer = true;                  // false: send nothing at all
  bool holdOpen = false;               // keep the connection open after the pieces
};

// A response head with Content-Length and "Connection: close"; extraHeaders
// holds whole lines, each ending in CR LF.
std::string httpHead(int status, std::size_t contentLength, std::string_view extraHeaders = {});

// The head and the body.
std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders = {});

// The response as one piece.
ScriptedReply reply(int status, std::string_view body, std::string_view extraHeaders = {});

// text cut into pieces of size bytes (the last may be shorter).
std::vector<std::string> cutIntoPieces(std::string_view text, std::size_t size);

// A request as the server received it.
struct SeenRequest {
  std::string requestLine;  // e.g. "GET /test/box2.php?symbol=ES&interval=1 HTTP/1.1"
  std::string method;
  std::string target;  // path and query
  std::string path;
  std::string query;  // after '?', empty without one
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of header name (any case), or empty.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;

 private:
  const std::pair<std::string, std::string>* find(std::string_view name) const;
};

// Listens on 127.0.0.1 at an ephemeral port from construction to
// destruction. Connection i gets replies[i]; once the list is used up, its
// last entry serves every further connection.
class BoxTestServer {
 public:
  explicit BoxTestServer(std::vector<ScriptedReply> replies);
  ~BoxTestServer();
  BoxTestServer(const BoxTestServer&) = delete;
  BoxTestServer& operator=(const BoxTestServer&) = delete;

  uint16_t port() const { return port_; }
  std::string address() const;  // "127.0.0.1:<port>"
  std::vector<SeenRequest> requests() const;
  int connections() const { return connections_; }

 private:
  void run();
  void serve(int fd);

  std::vector<ScriptedReply> replies_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<SeenRequest> requests_;
  std::vector<int> held_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses every connection while this object lives
// (bound, never listening).
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string address() const;

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 whose accept queue is full, so that a new connection
// is never completed while this object lives.
class UnreachablePort {
 public:
  UnreachablePort();
  ~UnreachablePort();
  UnreachablePort(const UnreachablePort&) = delete;
  UnreachablePort& operator=(const UnreachablePort&) = delete;
  std::string address() const;

 private:
  int listener_ = -1;
  int filler_ = -1;
  uint16_t port_ = 0;
};

// Sends the HTTP client of this process straight to the address it is given,
// whatever proxy the environment names.
void bypassProxies();

// Sets (or, for null, removes) an environment variable for one scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string saved_;
  bool wasSet_ = false;
};

}  // namespace qvr::test
