// The HTTP client on Windows: WinINet in its blocking form. A blocking call
// cannot be given a deadline of its own (a server that sends a header line
// now and then keeps InternetOpenUrlA waiting), so a watchdog thread closes
// the handles when the deadline comes, which makes the call in progress fail.
// Redirects are followed here rather than by WinINet, to count them and to
// keep them on plain http.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "net/http_client.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                                INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;

DWORD milliseconds(std::chrono::milliseconds t) {
  if (t.count() <= 0) return 1;
  return t.count() >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(t.count());
}

bool isPlainHttp(const std::string& url) {
  return url.size() > 7 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, url.c_str(), 7, "http://", 7) ==
                               CSTR_EQUAL;
}

class WinInetHttpClient final : public HttpClient {
 public:
  explicit WinInetHttpClient(std::chrono::milliseconds budget) : budget_(budget) {}
  ~WinInetHttpClient() override { close(); }

  bool openSession() noexcept override {
    deadline_ = Clock::now() + budget_;
    HINTERNET session = InternetOpenA("QVRI", 0, nullptr, nullptr, 0);
    if (session == nullptr) return false;
    // A bound on each wait as well, where WinINet keeps one.
    DWORD timeout = milliseconds(budget_);
    for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
      InternetSetOptionA(session, option, &timeout, sizeof timeout);
    session_ = session;
    try {
      watchdog_ = std::thread([this] { watch(); });
    } catch (...) {
      close();
      return false;
    }
    return true;
  }

  bool openUrl(const std::string& url) noexcept override {
    std::string current;
    try {
      current = url;
    } catch (...) {
      return false;
    }
    for (int redirects = 0;; ++redirects) {
      HINTERNET session = usable(session_);
      if (session == nullptr) return false;
      if (!adoptRequest(InternetOpenUrlA(session, current.c_str(), nullptr, 0, kRequestFlags, 0))) return false;
      std::string next;
      if (!redirectTarget(current, next)) return true;
      if (redirects == kMaxRedirects || !isPlainHttp(next)) return false;
      closeRequest();
      current.swap(next);
    }
  }

  // Takes only the bytes that have arrived, so that a slow body is handed
  // out as it comes instead of blocking until a whole buffer is filled.
  int readPiece(char* buffer, int capacity) noexcept override {
    HINTERNET request = usable(request_);
    DWORD available = 0;
    if (request == nullptr || capacity < 0 || !InternetQueryDataAvailable(request, &available, 0, 0)) return -1;
    if (available == 0) return 0;
    request = usable(request_);
    DWORD count = 0;
    const DWORD wanted = std::min(available, static_cast<DWORD>(capacity));
    if (request == nullptr || !InternetReadFile(request, buffer, wanted, &count)) return -1;
    return static_cast<int>(count);
  }

  void close() noexcept override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    closeHandles();
  }

 private:
  void watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, deadline_, [this] { return finished_; })) return;
    expired_ = true;
    closeHandlesLocked();
  }

  // handle, unless the deadline has closed it.
  HINTERNET usable(HINTERNET& handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return expired_ ? nullptr : handle;
  }

  // Keeps request as the open request; false when there is none, or the
  // deadline passed while it was being opened.
  bool adoptRequest(HINTERNET request) {
    if (request == nullptr) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (expired_) {
      InternetCloseHandle(request);
      return false;
    }
    request_ = request;
    return true;
  }

  // True when the answer is a redirect (a 3xx status with a non-empty Location), with
  // the absolute URL it names in next, or next empty when it names none that
  // can be resolved.
  bool redirectTarget(const std::string& current, std::string& next) {
    HINTERNET request = usable(request_);
    DWORD status = 0;
    DWORD size = sizeof status;
    if (request == nullptr ||
        !HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status < 300 || status > 399)
      return false;
    char location[INTERNET_MAX_URL_LENGTH];
    size = sizeof location;
    if (!HttpQueryInfoA(request, HTTP_QUERY_LOCATION, location, &size, nullptr))
      return GetLastError() != ERROR_HTTP_HEADER_NOT_FOUND;
    if (size == 0) return false;
    char combined[INTERNET_MAX_URL_LENGTH];
    size = sizeof combined;
    if (!InternetCombineUrlA(current.c_str(), location, combined, &size, 0)) return true;
    try {
      next.assign(combined, size);
    } catch (...) {
      next.clear();
    }
    return true;
  }

  void closeRequest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (request_ != nullptr) InternetCloseHandle(request_);
    request_ = nullptr;
  }

  void closeHandles() {
    std::lock_guard<std::mutex> lock(mutex_);
    closeHandlesLocked();
  }

  void closeHandlesLocked() {
    if (request_ != nullptr) InternetCloseHandle(request_);
    if (session_ != nullptr) InternetCloseHandle(session_);
    request_ = nullptr;
    session_ = nullptr;
  }

  std::chrono::milliseconds budget_;
  Clock::time_point deadline_{};
  std::mutex mutex_;  // guards the handles and the two flags against the watchdog
  std::condition_variable wake_;
  bool finished_ = false;
  bool expired_ = false;
  HINTERNET session_ = nullptr;
  HINTERNET request_ = nullptr;
  std::thread watchdog_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(std::chrono::milliseconds deadline) noexcept {
  return std::unique_ptr<HttpClient>(new (std::nothrow) WinInetHttpClient(deadline));
}

}  // namespace qvr
