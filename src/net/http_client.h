#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace qvr {

// The most redirects one request follows; one more is no answer.
inline constexpr int kMaxRedirects = 5;

// One HTTP GET at a time: open a session, open a URL, read the body piece by
// piece, close. Requests go out with the user agent "QVRI", bypass every
// cache, send no cookies, never authenticate on their own and never show a
// user interface; the system's proxy settings apply. Redirects (a 3xx answer
// with a Location) are followed, at most kMaxRedirects of them and only to
// plain http URLs. The HTTP status is not examined otherwise: the
// body of any answer is read.
//
// The whole request, from openSession to the last read, ends at one deadline:
// a wait that reaches it fails, however the server trickles its bytes.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Starts the deadline. False when no session can be set up.
  virtual bool openSession() noexcept = 0;

  // Sends the request and waits for the server's answer: the end of the
  // headers of a final response. False when no connection or no answer was
  // obtained before the deadline, a redirect was refused or one too many.
  virtual bool openUrl(const std::string& url) noexcept = 0;

  // Copies the next bytes of the body that have arrived (at most capacity)
  // into buffer and returns their count: 0 at the end of the body, -1 when
  // reading fails or the deadline has passed.
  virtual int readPiece(char* buffer, int capacity) noexcept = 0;

  // Closes the request, if one is open, then the session.
  virtual void close() noexcept = 0;
};

// The client of this platform with the time from openSession to the
// deadline, or null when memory runs out.
std::unique_ptr<HttpClient> makeHttpClient(std::chrono::milliseconds deadline) noexcept;

}  // namespace qvr
