#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace qvr {

// How long a request may wait: for the connection to the server, and for the
// next bytes of the answer once connected (before the answer and within its
// body).
struct HttpTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds receive{30000};
};

// One HTTP GET at a time: open a session, open a URL, read the body piece by
// piece, close. Requests go out with the user agent "QVRI", bypass every
// cache, send no cookies, never authenticate on their own and never show a
// user interface; the system's proxy settings apply and redirects are
// followed. The HTTP status is not examined: the body of any answer is read.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // False when no session can be set up.
  virtual bool openSession() noexcept = 0;

  // Sends the request and waits for the server's answer. False when no
  // connection or no answer was obtained in time.
  virtual bool openUrl(const std::string& url) noexcept = 0;

  // Copies the next bytes of the body (at most capacity) into buffer and
  // returns their count: 0 at the end of the body, -1 when reading fails or
  // the server falls silent for longer than the receive time-out.
  virtual int readPiece(char* buffer, int capacity) noexcept = 0;

  // Closes the request, if one is open, then the session.
  virtual void close() noexcept = 0;
};

// The client of this platform, or null when memory runs out.
std::unique_ptr<HttpClient> makeHttpClient(const HttpTimeouts& timeouts = {}) noexcept;

}  // namespace qvr
