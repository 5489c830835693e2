#pragma once

#include <sys/socket.h>

#include <string>

// Opens a non-blocking listening socket at "HOST:PORT" ("[V6]:PORT" for IPv6;
// port 0 picks a free one). Returns its descriptor, with the address bound in
// bound ("127.0.0.1:8080"), or -1 with the reason in error.
int openListener(const std::string& address, std::string& bound, std::string& error);

// A socket address as numbers: host (IPv6 in brackets) and port, or the host alone.
std::string numericAddress(const sockaddr* addr, socklen_t length, bool withPort = true);
