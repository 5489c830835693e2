// Feeds any bytes to the box server's request head reader: the first byte
// sets the size of the pieces the rest arrives in. A finding is a crash, a
// sanitizer report, a head read otherwise in pieces than whole, a status
// outside those the reader names, or a GET whose target could not have come
// from the bytes' request line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "request_head.h"

namespace {

constexpr std::size_t kMaxBytes = 512;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t piece = data[0] % 16 + 1;

  RequestHeadReader whole(kMaxBytes), pieces(kMaxBytes);
  const bool wholeDone = whole.feed(bytes);
  bool piecesDone = false;
  for (std::size_t at = 0; at < bytes.size() && !piecesDone; at += piece)
    piecesDone = pieces.feed(bytes.substr(at, piece));

  check(wholeDone == piecesDone && whole.status() == pieces.status());
  check(whole.target() == pieces.target() && whole.requestLine() == pieces.requestLine());
  const int status = whole.status();
  check(status == 0 || status == 200 || status == 400 || status == 405 || status == 431 || status == 505);
  check(wholeDone == (status != 0));
  check(status != 0 || bytes.size() <= kMaxBytes);
  const std::string_view line = whole.requestLine();
  check(line.find('\n') == std::string_view::npos && bytes.find(line) != std::string_view::npos);
  if (status == 200) {
    const std::string_view target = whole.target();
    check(!target.empty() && line.starts_with("GET ") && line.substr(4, target.size()) == target &&
          line.substr(4 + target.size()).starts_with(" HTTP/1.") &&
          target.find_first_of(" \r\n") == std::string_view::npos);
    std::string_view again;
    check(checkRequestLine(line, again) == 200 && again == target);
  } else {
    check(whole.target().empty());
  }
  return 0;
}
