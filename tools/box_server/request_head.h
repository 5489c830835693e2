#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The head of one HTTP/1 request (request line and header lines, up to the
// blank line), read from pieces of any size as they arrive. Empty lines before
// the request line are skipped, as RFC 9112 asks. Headers are taken and not
// read: a box request needs only its target.
class RequestHeadReader {
 public:
  explicit RequestHeadReader(std::size_t maxBytes) : maxBytes_(maxBytes) {}

  // Takes the next bytes received; true once the head is complete or refused
  // (status() is then set), and later bytes are not taken.
  bool feed(std::string_view bytes);

  // 0 while the head is incomplete; 200 for a GET to answer; otherwise the
  // status to refuse it with: 400 for a malformed request line, 405 for
  // another method, 505 for an HTTP version other than 1.x, 431 for a head
  // over maxBytes (empty lines before it included).
  int status() const { return status_; }
  // The request line without its line end, as far as it arrived.
  std::string_view requestLine() const;
  // The request target, once status() is 200.
  std::string_view target() const { return std::string_view(text_).substr(targetStart_, targetSize_); }

 private:
  void scan();

  std::size_t maxBytes_;
  std::string text_;
  std::size_t lineStart_ = 0;  // past the empty lines before the request line
  bool inRequest_ = false;     // the request line has begun
  std::size_t scanned_ = 0;    // bytes known not to end the head
  int status_ = 0;
  std::size_t targetStart_ = 0, targetSize_ = 0;  // offsets, so that the reader may be moved
};

// Reads "METHOD SP TARGET SP HTTP/D.D": 200 with the target for a GET of
// HTTP/1.x (any minor version is served as 1.1), else 400, 405 or 505.
int checkRequestLine(std::string_view line, std::string_view& target);
