/*
 * Serves scripted HTTP replies on the loopback interface, and provides ports that refuse or never
 * accept, so that client code can be tested without a network. A BoxTestServer runs one thread
 * that accepts a connection, reads the request head, records it and then sends the pieces of the
 * script chosen by connection number. That thread shares the recorded requests with the test under
 * a mutex, while the list of held sockets is touched by the destructor only after the join. The
 * two port classes reuse the same binding helper but leave out listening or accepting.
 */
#include "support/box_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstdlib>
#include <stdexcept>

namespace qvr::test {
namespace {

// A TCP socket bound to 127.0.0.1 at an ephemeral port; returns the port.
int boundLoopbackSocket(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
  addr.sin_port = 0;
  socklen_t length = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

std::string loopbackAddress(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

const char* reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// The request head (up to the blank line), or what arrived of it within a few seconds.
std::string readRequestHead(int fd) {
  std::string head;
  char chunk[4096];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The short poll lets the deadline be checked about every 100 ms even when the client sends
  // nothing. A closed connection or an error ends the loop early with a partial head.
  while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    head.append(chunk, static_cast<std::size_t>(n));
  }
  return head;
}

// Splits a head into its parts: "GET /a?b=1 HTTP/1.1" has its spaces at 3 and 10, so the target is
// the 6 characters "/a?b=1", the path "/a" and the query "b=1". A missing separator leaves the
// later parts empty or running to the end of the text.
SeenRequest parseRequest(const std::string& head) {
  SeenRequest r;
  std::size_t lineEnd = head.find("\r\n");
  r.requestLine = head.substr(0, lineEnd);
  const std::size_t space1 = r.requestLine.find(' ');
  const std::size_t space2 = r.requestLine.find(' ', space1 + 1);
  r.method = r.requestLine.substr(0, space1);
  if (space1 != std::string::npos) r.target = r.requestLine.substr(space1 + 1, space2 - space1 - 1);
  const std::size_t question = r.target.find('?');
  r.path = r.target.substr(0, question);
  if (question != std::string::npos) r.query = r.target.substr(question + 1);
  while (lineEnd != std::string::npos) {
    const std::size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd - start);
    const std::size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos) continue;
    std::size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    r.headers.emplace_back(line.substr(0, colon), line.substr(value));
  }
  return r;
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that hung
// up into an error return instead of a SIGPIPE that would end the test process; the rest is then
// dropped.
void sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

// The length is passed apart from any body, so a head can announce more or less than is sent.
// Extra headers go in verbatim, so each must end in its own CRLF.
std::string httpHead(int status, std::size_t contentLength, std::string_view extraHeaders) {
  std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
  r += "Content-Length: " + std::to_string(contentLength) + "\r\n";
  r += "Connection: close\r\n";
  r.append(extraHeaders);
  r += "\r\n";
  return r;
}

std::string httpResponse(int status, std::string_view body, std::string_view extraHeaders) {
  return httpHead(status, body.size(), extraHeaders).append(body);
}

ScriptedReply reply(int status, std::string_view body, std::string_view extraHeaders) {
  return ScriptedReply{{httpResponse(status, body, extraHeaders)}};
}

// The last piece may be shorter: 10 bytes cut by 4 give 4, 4 and 2. Empty text gives no pieces,
// and size must be above 0 for the loop to advance.
std::vector<std::string> cutIntoPieces(std::string_view text, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size(); at += size) pieces.emplace_back(text.substr(at, size));
  return pieces;
}

// Names match without regard to case and the first match wins. The pointer leads into headers, so
// it lasts only as long as that vector is unchanged.
const std::pair<std::string, std::string>* SeenRequest::find(std::string_view name) const {
  for (const auto& entry : headers)
    if (entry.first.size() == name.size() && ::strncasecmp(entry.first.data(), name.data(), name.size()) == 0)
      return &entry;
  return nullptr;
}

// A missing header and an empty one both give an empty string; hasHeader tells them apart.
std::string SeenRequest::header(std::string_view name) const {
  const auto* entry = find(name);
  return entry ? entry->second : std::string();
}

bool SeenRequest::hasHeader(std::string_view name) const { return find(name) != nullptr; }

BoxTestServer::BoxTestServer(std::vector<ScriptedReply> replies) : replies_(std::move(replies)) {
  bypassProxies();
  listener_ = boundLoopbackSocket(port_);
  if (::listen(listener_, 16) != 0) {
    ::close(listener_);
    throw std::runtime_error("listen");
  }
  // Started last, because run() uses the listening socket at once.
  thread_ = std::thread([this] { run(); });
}

BoxTestServer::~BoxTestServer() {
  stopping_ = true;
  // An idle run() sees the flag within about 20 ms; a connection being served is finished first.
  thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listener_);
}

std::string BoxTestServer::address() const { return loopbackAddress(port_); }

std::vector<SeenRequest> BoxTestServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void BoxTestServer::run() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) serve(fd);
  }
}

void BoxTestServer::serve(int fd) {
  const int index = connections_++;
  // The last script repeats once the list runs out: with two replies, connections 0, 1 and 2 get
  // scripts 0, 1 and 1.
  const ScriptedReply script =
      replies_.empty() ? ScriptedReply{} : replies_[std::min<std::size_t>(index, replies_.size() - 1)];
  {
    // Recorded before the first byte of the reply, so a client that has its answer will find its
    // request in requests(). The slow read stays outside the lock.
    const SeenRequest request = parseRequest(readRequestHead(fd));
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
  }
  // Without Nagle's delay each piece goes out promptly instead of being merged with later ones.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  for (std::size_t i = 0; script.answer && i < script.pieces.size() && !stopping_; ++i) {
    if (i > 0) std::this_thread::sleep_for(script.pause);
    sendAll(fd, script.pieces[i]);
  }
  if (!script.answer || script.holdOpen) {
    // Left open until the destructor, so the client sees silence rather than an end of stream.
    held_.push_back(fd);
    return;
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

RefusingPort::RefusingPort() {
  bypassProxies();
  // Bound but never listening, so connections are refused, while the open socket keeps the port
  // from being given to another process.
  fd_ = boundLoopbackSocket(port_);
}

RefusingPort::~RefusingPort() { ::close(fd_); }

std::string RefusingPort::address() const { return loopbackAddress(port_); }

UnreachablePort::UnreachablePort() {
  bypassProxies();
  listener_ = boundLoopbackSocket(port_);
  // A backlog of 0 holds one finished connection; further ones wait for an
  // accept that never comes.
  ::listen(listener_, 0);
  filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port_);
  // Without the filler in the backlog the port would answer: the tests' premise.
  if (::connect(filler_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    throw std::runtime_error("connect to fill the backlog");
}

UnreachablePort::~UnreachablePort() {
  ::close(filler_);
  ::close(listener_);
}

std::string UnreachablePort::address() const { return loopbackAddress(port_); }

void bypassProxies() {
  ::setenv("no_proxy", "*", 1);
  ::setenv("NO_PROXY", "*", 1);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    wasSet_ = true;
    // Copied, since the setenv or unsetenv below may invalidate the pointer from getenv. wasSet_
    // keeps a variable that was empty distinct from one that was unset.
    saved_ = old;
  }
  if (value != nullptr)
    ::setenv(name, value, 1);
  else
    ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (wasSet_)
    ::setenv(name_.c_str(), saved_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace qvr::test
