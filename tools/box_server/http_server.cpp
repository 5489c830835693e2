/*
 * Serves many connections in one loop with epoll and non-blocking sockets. listen() has to succeed
 * before serve(), which runs until stopped: new connections come in through acceptWaiting(), ready
 * ones go to onReady() and late ones to onDeadline(). A connection carries one request and moves
 * from Reading through Writing to Closing, though it may be closed at each stage. connections_,
 * deadlines_ and perPeer_ describe the same connections and must change together, which close()
 * sees to at the end.
 */
#include "http_server.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "box_query.h"
#include "listen_socket.h"

namespace {

constexpr std::size_t kMaxDrainBytes = 64 * 1024;  // read and dropped after an answer
constexpr auto kMaxLinger = std::chrono::milliseconds(250);
constexpr auto kTick = std::chrono::milliseconds(100);  // how soon a stop is seen

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Internal Server Error";
  }
}

std::string response(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Text fit for one log line: printable ASCII kept, every other byte as \xHH.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text.substr(0, 300)) {
    const auto byte = static_cast<unsigned char>(c);
    // The quote and the backslash are escaped too, since the log puts the request line in quotes:
    // a line feed becomes \x0a, a quote \x22.
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return text.size() > 300 ? out + "..." : out;
}

// Reads and drops what has arrived, at most limit bytes; false once the peer closed or failed.
bool drain(int fd, std::size_t& drained, std::size_t limit) {
  char chunk[4096];
  // The limit is checked before each read, so the last chunk can take drained up to 4095 bytes
  // past it.
  while (drained < limit) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return true;
    if (n <= 0) return false;
    drained += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

BoxHttpServer::BoxHttpServer(const BoxStore& store, ServerLimits limits, RequestLog& log)
    : store_(store), limits_(limits), log_(log), epoll_(::epoll_create1(EPOLL_CLOEXEC)) {
  if (epoll_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
}

// close() erases the entry it is given, so begin() names another connection each time round.
BoxHttpServer::~BoxHttpServer() {
  while (!connections_.empty()) close(connections_.begin()->first);
  if (listener_ >= 0) ::close(listener_);
  ::close(epoll_);
}

bool BoxHttpServer::listen(const std::string& address, std::string& error) {
  listener_ = openListener(address, address_, error);
  if (listener_ < 0) return false;
  // Registered without events first, because setAccepting() only modifies a registration that
  // exists.
  watch(listener_, 0, true);
  setAccepting(true);
  return true;
}

void BoxHttpServer::serve(const std::atomic<bool>& stop) {
  epoll_event events[256];
  while (!stop) {
    // Sleep until the nearest deadline, but at most kTick. Rounding up keeps a deadline 0.4 ms
    // away from becoming a wait of 0 and a busy loop; one already past gives 0.
    auto wait = kTick;
    if (!deadlines_.empty())
      wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(deadlines_.begin()->first - Clock::now()),
                        std::chrono::milliseconds(0), wait);
    const int n = ::epoll_wait(epoll_, events, static_cast<int>(std::size(events)), static_cast<int>(wait.count()));
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listener_) {
        acceptWaiting();
      } else if (const auto it = connections_.find(fd); it != connections_.end()) {
        onReady(fd, it->second, events[i].events);
      }
    }
    // Deadlines come after the events, so a request completed in this batch is still answered, and
    // no descriptor is closed while an event for it waits in the batch.
    const Clock::time_point now = Clock::now();
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
      const int fd = deadlines_.begin()->second;
      deadlines_.erase(deadlines_.begin());
      onDeadline(fd, connections_.at(fd));
    }
    if (!accepting_ && now >= acceptPausedUntil_ &&
        connections_.size() < static_cast<std::size_t>(limits_.maxConnections))
      setAccepting(true);
  }
}

void BoxHttpServer::acceptWaiting() {
  while (connections_.size() < static_cast<std::size_t>(limits_.maxConnections)) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      if (error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM) {
        // Out of descriptors: the waiting connections stay queued until some close.
        log_.write("qvr-box-server: cannot accept more connections: " + std::system_category().message(error));
        acceptPausedUntil_ = Clock::now() + kTick;
        // The queued connections keep the listener readable, so without this epoll_wait would
        // return at once, again and again.
        setAccepting(false);
      }
      // A connection reset while it waited, or a signal: the next one may be fine.
      if (error == ECONNABORTED || error == EINTR || error == EPROTO || error == EPERM) continue;
      return;
    }
    const auto* addr = reinterpret_cast<const sockaddr*>(&peer);
    std::string host = numericAddress(addr, length, false);
    // Counts the open connections of one host. With maxPerPeer at 8, a ninth is refused before it
    // gets an entry in connections_.
    int& held = perPeer_[host];
    if (held >= limits_.maxPerPeer) {
      refuse(fd, numericAddress(addr, length));
      continue;
    }
    ++held;
    Connection& c = connections_.try_emplace(fd, numericAddress(addr, length), std::move(host), limits_.maxRequestBytes)
                        .first->second;
    watch(fd, EPOLLIN, true);
    // Set once for the whole request and not renewed by arriving bytes, so a client sending one
    // byte at a time is still cut off.
    setDeadline(fd, c, Clock::now() + limits_.timeout);
  }
  setAccepting(false);  // at the bound: the rest wait in the backlog
}

// A peer over its bound is answered at once and holds nothing: what it sent
// so far is read, so that the close does not reset the answer away.
void BoxHttpServer::refuse(int fd, const std::string& peer) {
  log_.write(peer + " 503 - too many connections from this address");
  std::size_t drained = 0;
  drain(fd, drained, kMaxDrainBytes);
  const std::string busy = response(503, "busy\n");
  (void)::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

void BoxHttpServer::onReady(int fd, Connection& c, unsigned events) {
  switch (c.stage) {
    case Stage::Reading: {
      char chunk[4096];
      // One read per event is enough: the epoll set is level-triggered, so bytes left over bring
      // another event.
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      if (n <= 0) {
        logRequest(c, 0, "closed before a whole request");
        return close(fd);
      }
      if (c.head.feed(std::string_view(chunk, static_cast<std::size_t>(n)))) answer(fd, c);
      return;
    }
    case Stage::Writing:
      if (events & (EPOLLERR | EPOLLHUP)) return close(fd);
      return sendWaiting(fd, c);
    case Stage::Closing:
      if (!drain(fd, c.drained, kMaxDrainBytes) || c.drained >= kMaxDrainBytes) close(fd);
      return;
  }
}

void BoxHttpServer::onDeadline(int fd, Connection& c) {
  if (c.stage != Stage::Reading) return close(fd);  // an answer not taken in time, or a linger over
  logRequest(c, 408, "cut off: too slow");
  c.out = response(408, "request not received in time\n");
  c.stage = Stage::Writing;
  // serve() has already erased the old deadline. Without a new one, a client that never takes the
  // 408 could hold its place without end.
  setDeadline(fd, c, Clock::now() + limits_.timeout);
  sendWaiting(fd, c);
}

void BoxHttpServer::answer(int fd, Connection& c) {
  const int status = c.head.status();
  BoxAnswer a;
  if (status == 431) {
    a = {431, "request too large\n", "cut off: too large"};
  } else if (status == 505) {
    a = {505, "only HTTP/1 is served\n", "not HTTP/1"};
  } else if (status == 405) {
    a = {405, "only GET is served\n", "not a GET request"};
  } else if (status != 200) {
    a = {400, "not an HTTP request\n", "not an HTTP/1 request line"};
  } else if (const BoxQuery query = parseBoxTarget(c.head.target()); query.status != 200) {
    a = {query.status, "refused, " + query.problem + "\n", query.problem};
  } else {
    // The store builds a path from the symbol, so it is asked only once parseBoxTarget() has given
    // status 200.
    a = store_.answer(query.symbol, query.interval, query.boxesPerLine);
  }
  logRequest(c, a.status, a.note);
  c.out = response(a.status, a.body);
  c.stage = Stage::Writing;
  setDeadline(fd, c, Clock::now() + limits_.timeout);
  sendWaiting(fd, c);
}

void BoxHttpServer::sendWaiting(int fd, Connection& c) {
  while (!c.out.empty()) {
    const ssize_t n = ::send(fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // EPOLLOUT replaces EPOLLIN here, so request bytes still arriving do not wake the loop while
    // the answer waits.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return watch(fd, EPOLLOUT, false);
    if (n <= 0) return close(fd);
    c.out.erase(0, static_cast<std::size_t>(n));
  }
  startClosing(fd, c);
}

// Ends a connection so that the answer reaches the client: a close with
// request bytes still unread would reset the connection and could discard the
// answer. So the sending side is shut first, then what the client still sends
// is read and dropped until it closes, for a short while and 64 KiB at most.
void BoxHttpServer::startClosing(int fd, Connection& c) {
  ::shutdown(fd, SHUT_WR);
  c.stage = Stage::Closing;
  watch(fd, EPOLLIN, false);
  // With a timeout of 10 s the linger is 250 ms; with one of 100 ms it is 100 ms.
  setDeadline(fd, c, Clock::now() + std::min<std::chrono::milliseconds>(limits_.timeout, kMaxLinger));
}

// Destroys the Connection, so a caller's reference to it dangles afterwards: nothing may touch c
// after close(), nor after sendWaiting() or answer(), which can end here.
void BoxHttpServer::close(int fd) {
  const auto it = connections_.find(fd);
  deadlines_.erase({it->second.deadline, fd});
  // A host's entry goes with its last connection, so perPeer_ does not grow with every address
  // ever seen.
  if (const auto peer = perPeer_.find(it->second.peerHost); --peer->second == 0) perPeer_.erase(peer);
  connections_.erase(it);
  ::close(fd);  // leaves the epoll set with it
}

void BoxHttpServer::setDeadline(int fd, Connection& c, Clock::time_point when) {
  // The key is time and descriptor, so the old entry can be found only while c.deadline still
  // holds the old time. The descriptor keeps connections with equal times apart.
  deadlines_.erase({c.deadline, fd});
  c.deadline = when;
  deadlines_.emplace(when, fd);
}

void BoxHttpServer::watch(int fd, unsigned events, bool added) {
  epoll_event e{};
  e.events = events;
  e.data.fd = fd;
  // ADD is for a descriptor new to the set, MOD for one already in it; the wrong choice makes
  // epoll_ctl fail and this throw.
  if (::epoll_ctl(epoll_, added ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &e) != 0)
    throw std::system_error(errno, std::generic_category(), "epoll_ctl");
}

void BoxHttpServer::setAccepting(bool on) {
  if (on == accepting_) return;
  accepting_ = on;
  watch(listener_, on ? unsigned{EPOLLIN} : 0u, false);
}

void BoxHttpServer::logRequest(const Connection& c, int status, const std::string& note) {
  // Status 0 stands for a connection that got no answer and is logged as "-".
  log_.write(c.peer + " " + (status > 0 ? std::to_string(status) : "-") + " \"" + printable(c.head.requestLine()) +
             "\" " + note);
}
