// The HTTP client on Windows: WinINet. Redirects are followed as WinINet
// does by default.
#include <windows.h>
#include <wininet.h>

#include <new>

#include "net/http_client.h"

namespace qvr {
namespace {

constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                                INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI;

// Fits a time-out into the DWORD that WinINet options take: zero or less becomes 1 ms, and
// anything from 0xFFFFFFFF up is held at that value instead of wrapping to a short wait.
DWORD milliseconds(std::chrono::milliseconds t) {
  if (t.count() <= 0) return 1;
  return t.count() >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(t.count());
}

class WinInetHttpClient final : public HttpClient {
 public:
  explicit WinInetHttpClient(const HttpTimeouts& timeouts) : timeouts_(timeouts) {}
  ~WinInetHttpClient() override { close(); }

  bool openSession() noexcept override {
    // Access type 0 is the preconfigured one, which takes the system's proxy settings. With no
    // asynchronous flag in the last argument, the calls made under this session block until they
    // finish.
    session_ = InternetOpenA("QVRI", 0, nullptr, nullptr, 0);
    if (session_ == nullptr) return false;
    // Set on the session, the bounds hold for the request opened from it.
    DWORD connect = milliseconds(timeouts_.connect);
    DWORD receive = milliseconds(timeouts_.receive);
    InternetSetOptionA(session_, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
    InternetSetOptionA(session_, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof receive);
    return true;
  }

  bool openUrl(const std::string& url) noexcept override {
    // On failure request_ stays null, so close() then releases the session alone.
    request_ = InternetOpenUrlA(session_, url.c_str(), nullptr, 0, kRequestFlags, 0);
    return request_ != nullptr;
  }

  int readPiece(char* buffer, int capacity) noexcept override {
    DWORD count = 0;
    // The capacity check comes first because a negative value cast to DWORD would announce a huge
    // buffer. A successful read of 0 bytes is the end of the body, so count can be returned as it
    // is.
    if (capacity < 0 || !InternetReadFile(request_, buffer, static_cast<DWORD>(capacity), &count)) return -1;
    return static_cast<int>(count);
  }

  // The request goes before the session it was opened from. Clearing both handles lets the
  // destructor call this again after an explicit close().
  void close() noexcept override {
    if (request_ != nullptr) InternetCloseHandle(request_);
    if (session_ != nullptr) InternetCloseHandle(session_);
    request_ = nullptr;
    session_ = nullptr;
  }

 private:
  HttpTimeouts timeouts_;
  HINTERNET session_ = nullptr;
  HINTERNET request_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(const HttpTimeouts& timeouts) noexcept {
  // The nothrow form turns a failed allocation into a null pointer; an exception leaving this
  // noexcept function would end the program.
  return std::unique_ptr<HttpClient>(new (std::nothrow) WinInetHttpClient(timeouts));
}

}  // namespace qvr
