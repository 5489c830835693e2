#include "listen_socket.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

std::string numericAddress(const sockaddr* addr, socklen_t length, bool withPort) {
  char host[NI_MAXHOST], port[NI_MAXSERV];
  if (::getnameinfo(addr, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
    return "?";
  const std::string h = addr->sa_family == AF_INET6 ? "[" + std::string(host) + "]" : std::string(host);
  return withPort ? h + ":" + port : h;
}

int openListener(const std::string& address, std::string& bound, std::string& error) {
  const std::size_t colon = address.rfind(':');
  std::string host = colon == std::string::npos ? "" : address.substr(0, colon);
  const std::string port = colon == std::string::npos ? "" : address.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  int portNumber = -1;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), portNumber);
  if (host.empty() || port.empty() || port.find_first_not_of("0123456789") != std::string::npos || ec != std::errc() ||
      end != port.data() + port.size() || portNumber > 65535) {
    error = "--listen takes HOST:PORT, got '" + address + "'";
    return -1;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    error = "cannot listen at " + address + ": " + ::gai_strerror(rc);
    return -1;
  }
  error = "cannot listen at " + address + ": no address";
  int listener = -1;
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    const int one = 1;
    // The longest backlog the system allows: connections beyond the bound wait there.
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0 &&
        ::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      listener = fd;
    } else {
      error = "cannot listen at " + address + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (listener < 0) return -1;
  sockaddr_storage addr{};
  socklen_t length = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length);
  bound = numericAddress(reinterpret_cast<sockaddr*>(&addr), length);
  return listener;
}
