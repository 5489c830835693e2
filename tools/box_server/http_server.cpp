/*
 * Accepts connections on one listening socket and answers a single GET on each, in a detached
 * thread. listen must succeed before serve, whose loop polls the listener, counts each accepted
 * connection in an atomic counter and starts its thread. The thread reads the request head, checks
 * the request line, has the target parsed, asks the store, and then logs and responds. Once told
 * to stop, serve returns only when the counter is back at zero.
 */
#include "http_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
#include <thread>

#include "box_query.h"

namespace {

using Clock = std::chrono::steady_clock;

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
    default: return "Internal Server Error";
  }
}

// send may take only part of the bytes, so the loop resumes at the first unsent one. MSG_NOSIGNAL
// turns a vanished client into a failed call instead of a SIGPIPE, which would by default end the
// process. After a failure or a send timeout the rest is dropped and the caller is not told.
void sendAll(int fd, const std::string& bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void respond(int fd, int status, const std::string& body) {
  sendAll(fd, "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) +
                  "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body);
}

// Ends a connection so that the answer reaches the client: a close with
// request bytes still unread would reset the connection and could discard the
// answer. So the sending side is shut first, then what the client still sends
// is read and dropped, for at most linger (64 KiB at most), until it closes.
void closeGracefully(int fd, std::chrono::milliseconds linger) {
  ::shutdown(fd, SHUT_WR);
  // One deadline covers the whole drain; each wait gets only what is left of it.
  const Clock::time_point deadline = Clock::now() + linger;
  char chunk[4096];
  for (std::size_t drained = 0; drained < 64 * 1024;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    // poll takes a negative timeout as no limit, hence the clamp to 0. With a linger of 0 it still
    // reports bytes that have already arrived, so those are read and dropped without waiting.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    drained += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// Text fit for one log line: printable ASCII kept, every other byte as \xHH.
std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text.substr(0, 300)) {
    const auto byte = static_cast<unsigned char>(c);
    // Quote and backslash are escaped as well, because the log puts the request line in quotes: a
    // quote becomes \x22 and a newline \x0a, so one request stays one log line. The 300-byte cut
    // applies to the input, so the result can reach 1200 characters plus the dots.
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

std::string numericAddress(const sockaddr* addr, socklen_t length) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  // The numeric flags avoid a name lookup, which could hold up the accept loop. IPv6 hosts get
  // brackets to keep their colons apart from the port's, as in "[::1]:8080".
  if (::getnameinfo(addr, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  return (addr->sa_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + port;
}

// A request head as far as it arrived: complete (status 0), or cut off with
// the status that says why.
struct RequestHead {
  // Besides 408 and 431 it can be -1, for a connection that closed or failed, where no answer is
  // sent.
  int status = 0;
  std::string text;
};

// Where the head ends (past its blank line), or npos while it has not.
std::size_t headEnd(const std::string& text) {
  // npos is the largest size_t, so a missing CRLF pair loses the comparison, and with neither pair
  // present the result is npos. "GET / HTTP/1.1" followed by CRLF CRLF matches at 14 and ends at
  // 18.
  const std::size_t crlf = text.find("\r\n\r\n"), lf = text.find("\n\n");
  return crlf < lf ? crlf + 4 : lf == std::string::npos ? lf : lf + 2;
}

RequestHead readHead(int fd, const ServerLimits& limits) {
  RequestHead head;
  // The deadline is for the whole head, so a client sending a byte now and then does not get a
  // fresh timeout with each one.
  const Clock::time_point deadline = Clock::now() + limits.timeout;
  char chunk[4096];
  // The size is tested before each read, so text holds at most the limit plus one chunk: 8192 +
  // 4096 bytes by default.
  while (headEnd(head.text) == std::string::npos && head.text.size() <= limits.maxRequestBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      head.status = 408;
      return head;
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      head.status = -1;  // the client went away: nobody to answer
      return head;
    }
    head.text.append(chunk, static_cast<std::size_t>(n));
  }
  const std::size_t end = headEnd(head.text);
  // A complete head can still end past the limit within the last chunk, for instance at 8200 of
  // 8192. Bytes received after the blank line do not count.
  if (end == std::string::npos || end > limits.maxRequestBytes) head.status = 431;
  return head;
}

}  // namespace

BoxHttpServer::~BoxHttpServer() {
  if (listener_ >= 0) ::close(listener_);
}

bool BoxHttpServer::listen(const std::string& address, std::string& error) {
  // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8080"
  // gives "[::1]" and "8080", and the brackets are then removed for getaddrinfo.
  const std::size_t colon = address.rfind(':');
  std::string host = colon == std::string::npos ? "" : address.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int portNumber = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  // The digit test refuses "-1", which from_chars would accept for an int.
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos ||
      ec != std::errc() || end != port.data() + port.size() || portNumber > 65535) {
    error = "--listen takes HOST:PORT, got '" + address + "'";
    return false;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = "cannot listen at " + address + ": " + ::gai_strerror(rc);
    return false;
  }
  error = "cannot listen at " + address + ": no address";
  // The first address that can be bound wins. Each failure overwrites error, so when none works
  // the caller sees the reason of the last one tried.
  for (addrinfo* a = found; a != nullptr && listener_ < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    const int one = 1;
    // SO_REUSEADDR lets a restarted server bind while connections of the previous run are still in
    // TIME_WAIT.
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
        ::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 128) == 0) {
      listener_ = fd;
    } else {
      // errno is read before close, which may change it.
      error = "cannot listen at " + address + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener_ < 0) return false;
  // The socket is asked for its own address because port 0 becomes a real port only when bound.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  address_ = numericAddress(reinterpret_cast<sockaddr*>(&bound), length);
  return true;
}

void BoxHttpServer::serve(const std::atomic<bool>& stop) {
  while (!stop) {
    pollfd p{listener_, POLLIN, 0};
    // The wait is at most 100 ms, so stop is noticed even when no client connects.
    if (::poll(&p, 1, 100) <= 0) continue;
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const std::string from = numericAddress(reinterpret_cast<sockaddr*>(&peer), length);
    // Splits the milliseconds for timeval: 5250 becomes 5 s and 250000 us. Without this limit a
    // client that does not read could block a send, and with it the thread.
    const timeval sendLimit{static_cast<time_t>(limits_.timeout.count() / 1000),
                            static_cast<suseconds_t>(limits_.timeout.count() % 1000 * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    // Only this loop raises active_ and the threads only lower it, so testing first and adding
    // afterwards cannot exceed the limit.
    if (active_ >= limits_.maxConnections) {
      logLine(from + " 503 - too many connections");
      respond(fd, 503, "busy\n");
      closeGracefully(fd, std::chrono::milliseconds(0));  // what has arrived; the loop must not wait
      continue;
    }
    // Counted before the thread exists, so that the final wait of serve cannot miss it.
    ++active_;
    try {
      // fd and from are captured by value, because these locals end with the loop pass while the
      // thread goes on.
      std::thread([this, fd, from] {
        // An exception leaving a thread's function would terminate the whole process, so a failed
        // request is caught and logged here.
        try {
          handle(fd, from);
        } catch (const std::exception& e) {
          logLine(from + " - failed: " + e.what());
        }
        --active_;  // before the close that the client sees, so that it may come straight back
        closeGracefully(fd, std::min(limits_.timeout, std::chrono::milliseconds(250)));
      }).detach();
    } catch (const std::system_error&) {
      // The lambda did not run, so the count and the socket are still this loop's to give back.
      --active_;
      logLine(from + " 503 - no thread for the connection");
      respond(fd, 503, "busy\n");
      closeGracefully(fd, std::chrono::milliseconds(0));
    }
  }
  while (active_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void BoxHttpServer::handle(int fd, std::string peer) {
  const RequestHead head = readHead(fd, limits_);
  const std::string requestLine = head.text.substr(0, head.text.find_first_of("\r\n"));
  // Logged before the answer goes out, so that whoever has the answer finds the line.
  auto finish = [&](int status, const std::string& body, const std::string& note) {
    logLine(peer + " " + (status > 0 ? std::to_string(status) : "-") + " \"" + printable(requestLine) + "\" " +
            note);
    if (status > 0) respond(fd, status, body);
  };
  if (head.status == 408) return finish(408, "request not received in time\n", "cut off: too slow");
  if (head.status == 431) return finish(431, "request too large\n", "cut off: too large");
  if (head.status < 0) return finish(0, "", "closed before a whole request");

  // Without any space space1 is npos and space1 + 1 wraps to 0, where the second search also finds
  // nothing; such a line gets the 400 below.
  const std::size_t space1 = requestLine.find(' ');
  const std::size_t space2 = requestLine.find(' ', space1 + 1);
  if (space1 != std::string::npos && requestLine.compare(0, space1, "GET") != 0)
    return finish(405, "only GET is served\n", "not a GET request");
  if (space2 == std::string::npos || requestLine.compare(space2 + 1, 7, "HTTP/1.") != 0)
    return finish(400, "not an HTTP request\n", "not an HTTP/1 request line");
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target starts at 4 and has 6 - 3 - 1 =
  // 2 characters.
  const BoxQuery query = parseBoxTarget(std::string_view(requestLine).substr(space1 + 1, space2 - space1 - 1));
  if (query.status != 200) return finish(query.status, "refused, " + query.problem + "\n", query.problem);
  const BoxAnswer answer = store_.answer(query.symbol, query.interval, query.boxesPerLine);
  finish(answer.status, answer.body, answer.note);
}

void BoxHttpServer::logLine(const std::string& line) {
  // The connection threads and the accept loop share log_; the lock keeps their lines whole, and
  // endl flushes each one at once.
  std::lock_guard<std::mutex> lock(logMutex_);
  log_ << line << std::endl;
}
