#include "request_head.h"

namespace {

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int checkRequestLine(std::string_view line, std::string_view& target) {
  for (const char c : line)
    if (isControl(c)) return 400;
  const std::size_t space1 = line.find(' ');
  const std::size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
  if (space2 == std::string_view::npos || space1 == 0 || space2 == space1 + 1 ||
      line.find(' ', space2 + 1) != std::string_view::npos)
    return 400;
  const std::string_view version = line.substr(space2 + 1);
  if (version.size() != 8 || !version.starts_with("HTTP/") || !isDigit(version[5]) || version[6] != '.' ||
      !isDigit(version[7]))
    return 400;
  if (version[5] != '1') return 505;
  if (line.substr(0, space1) != "GET") return 405;
  target = line.substr(space1 + 1, space2 - space1 - 1);
  return 200;
}

std::string_view RequestHeadReader::requestLine() const {
  if (!inRequest_) return {};
  const std::string_view rest = std::string_view(text_).substr(lineStart_);
  const std::string_view line = rest.substr(0, rest.find('\n'));
  return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

bool RequestHeadReader::feed(std::string_view bytes) {
  if (status_ != 0) return true;
  // One byte past the bound is enough to know the head is too large.
  text_.append(bytes.substr(0, maxBytes_ + 1 - text_.size()));
  scan();
  if (status_ == 0 && text_.size() > maxBytes_) status_ = 431;
  return status_ != 0;
}

void RequestHeadReader::scan() {
  const std::string_view t = text_;
  while (!inRequest_ && lineStart_ < t.size()) {
    if (t[lineStart_] == '\n') {
      ++lineStart_;
    } else if (t.substr(lineStart_).starts_with("\r\n")) {
      lineStart_ += 2;
    } else if (t[lineStart_] == '\r' && lineStart_ + 1 == t.size()) {
      return;  // a CR whose LF may follow
    } else {
      inRequest_ = true;
      scanned_ = lineStart_;
    }
  }
  if (!inRequest_) return;
  // The head ends at a line feed followed by an empty line (LF or CR LF).
  for (std::size_t lf = t.find('\n', scanned_); lf != std::string_view::npos; lf = t.find('\n', lf + 1)) {
    const std::string_view after = t.substr(lf + 1);
    if (after.empty() || after == "\r") {
      scanned_ = lf;  // the next bytes decide
      return;
    }
    if (after.starts_with('\n') || after.starts_with("\r\n")) {
      if (lf + 1 + (after[0] == '\n' ? 1 : 2) > maxBytes_) {
        status_ = 431;
      } else {
        std::string_view target;
        status_ = checkRequestLine(requestLine(), target);
        if (status_ == 200) {
          targetStart_ = static_cast<std::size_t>(target.data() - t.data());
          targetSize_ = target.size();
        }
      }
      return;
    }
  }
  scanned_ = t.size();
}
