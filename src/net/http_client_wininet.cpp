// The HTTP client on Windows: WinINet in its blocking form. A blocking call
// takes no deadline of its own (a server that sends a header line now and
// then keeps InternetOpenUrlA waiting), so every call runs on a worker thread
// while the calling thread waits for it at most until the deadline, then
// leaves. A call still in progress then has its handles closed by the calling
// thread, which cancels it on Windows; wine lets it run until the server
// sends or closes, and the worker ends by itself afterwards, touching nothing
// of the caller's. Otherwise the worker closes the handles: wine may read the
// rest of a body when a request handle closes, which must not hold up the
// caller. Redirects are followed here rather than by WinINet, to count them
// and to keep them on plain http.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "net/http_client.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES |
                                INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTO_REDIRECT;
constexpr DWORD kMaxPiece = 1 << 17;

// Fits a time-out into the DWORD that WinINet options take: zero or less becomes 1 ms, and
// anything from 0xFFFFFFFF up is held at that value instead of wrapping to a short wait.
DWORD milliseconds(std::chrono::milliseconds t) {
  if (t.count() <= 0) return 1;
  return t.count() >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<DWORD>(t.count());
}

bool isPlainHttp(const std::string& url) {
  return url.size() > 7 &&
         CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, url.c_str(), 7, "http://", 7) == CSTR_EQUAL;
}

// What the calling thread and the worker share; the mutex guards all of it
// but the buffer, which only the worker uses.
struct Transfer {
  std::mutex mutex;
  std::condition_variable changed;
  HINTERNET session = nullptr;
  HINTERNET request = nullptr;
  std::string url;
  bool urlGiven = false;
  bool answered = false;
  bool ended = false;
  bool failed = false;
  bool abandoned = false;  // the caller has left: the worker closes the handles and ends
  bool inCall = false;     // the worker is inside a WinINet call
  DWORD wanted = 0;        // the caller waits for at most this many bytes
  std::string piece;       // read and not yet taken
  std::unique_ptr<char[]> buffer{new char[kMaxPiece]};
};

// True when the answer on request is a redirect (a 3xx status with a
// non-empty Location), with the absolute URL it names in next, or next empty
// when it names none that can be resolved.
bool redirectTarget(HINTERNET request, const std::string& current, std::string& next) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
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
  next.assign(combined, size);
  return true;
}

// The worker's side. Each blocking call is made without the lock, with a
// handle taken under it while the caller is still there.
class Worker {
 public:
  explicit Worker(Transfer& t) : t_(t) {}

  // Serves the caller until it leaves, then closes what is open.
  void run() {
    transfer();
    HINTERNET request = nullptr;
    HINTERNET session = nullptr;
    {
      std::unique_lock<std::mutex> lock(t_.mutex);
      t_.changed.wait(lock, [this] { return t_.abandoned; });
      std::swap(request, t_.request);
      std::swap(session, t_.session);
    }
    if (request != nullptr) InternetCloseHandle(request);
    if (session != nullptr) InternetCloseHandle(session);
  }

 private:
  void transfer() {
    std::string url;
    {
      std::unique_lock<std::mutex> lock(t_.mutex);
      t_.changed.wait(lock, [this] { return t_.urlGiven || t_.abandoned; });
      if (t_.abandoned) return;
      url = t_.url;
    }
    const bool answered = open(url);
    {
      std::lock_guard<std::mutex> lock(t_.mutex);
      if (t_.abandoned) return;
      t_.answered = answered;
      t_.failed = !answered;
    }
    t_.changed.notify_all();
    while (answered && readNext()) {
    }
  }

  // Marks the start of a call on the handle which names; false when the
  // caller has left.
  bool enterCall(HINTERNET Transfer::*which, HINTERNET& handle) {
    std::lock_guard<std::mutex> lock(t_.mutex);
    t_.inCall = !t_.abandoned;
    handle = t_.*which;
    return t_.inCall;
  }

  // Marks its end; false when the caller has left meanwhile.
  bool leaveCall() {
    std::lock_guard<std::mutex> lock(t_.mutex);
    t_.inCall = false;
    return !t_.abandoned;
  }

  // Opens url and follows its redirects; true once a final answer is there.
  // Closing a request may read the rest of its body, so it happens as a call.
  bool open(std::string url) {
    for (int redirects = 0;; ++redirects) {
      HINTERNET session = nullptr;
      if (!enterCall(&Transfer::session, session)) return false;
      HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, kRequestFlags, 0);
      std::string next;
      const bool redirect = request != nullptr && redirectTarget(request, url, next);
      const bool follow = redirect && redirects < kMaxRedirects && isPlainHttp(next);
      if (follow) InternetCloseHandle(request);
      {
        std::lock_guard<std::mutex> lock(t_.mutex);
        t_.inCall = false;
        if (!follow) t_.request = request;
        if (t_.abandoned || request == nullptr) return false;
        if (!follow) return !redirect;
      }
      url.swap(next);
    }
  }

  // Reads the next piece when the caller asks for one; false once the body
  // has ended, failed or the caller has left. Reads take only what
  // InternetQueryDataAvailable reports, so that a slow body is handed on as
  // it arrives instead of blocking until a whole buffer is filled.
  bool readNext() {
    HINTERNET request = nullptr;
    DWORD wanted = 0;
    {
      std::unique_lock<std::mutex> lock(t_.mutex);
      t_.changed.wait(lock, [this] { return t_.wanted > 0 || t_.abandoned; });
      if (t_.abandoned) return false;
      wanted = t_.wanted;
      request = t_.request;
      t_.inCall = true;
    }
    DWORD available = 0;
    DWORD count = 0;
    bool ok = InternetQueryDataAvailable(request, &available, 0, 0);
    if (ok && available > 0) ok = InternetReadFile(request, t_.buffer.get(), std::min(available, wanted), &count);
    if (!leaveCall()) return false;
    {
      std::lock_guard<std::mutex> lock(t_.mutex);
      t_.wanted = 0;
      if (!ok) {
        t_.failed = true;
      } else if (count == 0) {
        t_.ended = true;
      } else {
        try {
          t_.piece.assign(t_.buffer.get(), count);
        } catch (...) {
          t_.failed = true;
        }
      }
    }
    t_.changed.notify_all();
    return ok && count > 0;
  }

  Transfer& t_;
};

// What a worker thread is started with: its transfer, and a reference to this
// module that keeps the code loaded until the worker has ended.
struct WorkerStart {
  std::shared_ptr<Transfer> transfer;
  HMODULE module = nullptr;
};

DWORD WINAPI workerMain(void* parameter) {
  HMODULE module = nullptr;
  {
    const std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(parameter));
    module = start->module;
    try {
      Worker(*start->transfer).run();
    } catch (...) {
      // out of memory or a failing lock: the caller's waits end at the deadline
    }
  }
  FreeLibraryAndExitThread(module, 0);
}

class WinInetHttpClient final : public HttpClient {
 public:
  explicit WinInetHttpClient(std::chrono::milliseconds budget) : budget_(budget) {}
  ~WinInetHttpClient() override { close(); }

  bool openSession() noexcept override {
    deadline_ = Clock::now() + budget_;
    try {
      transfer_ = std::make_shared<Transfer>();
    } catch (...) {
      return false;
    }
    HINTERNET session = InternetOpenA("QVRI", 0, nullptr, nullptr, 0);
    if (session == nullptr) return false;
    DWORD timeout = milliseconds(budget_);
    InternetSetOptionA(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
    transfer_->session = session;
    if (!startWorker()) {
      InternetCloseHandle(session);
      transfer_.reset();
      return false;
    }
    return true;
  }

  bool openUrl(const std::string& url) noexcept override {
    if (!transfer_) return false;
    try {
      std::unique_lock<std::mutex> lock(transfer_->mutex);
      transfer_->url = url;
      transfer_->urlGiven = true;
      transfer_->changed.notify_all();
      transfer_->changed.wait_until(lock, deadline_, [this] { return transfer_->answered || transfer_->failed; });
      return transfer_->answered;
    } catch (...) {
      return false;
    }
  }

  int readPiece(char* buffer, int capacity) noexcept override {
    if (!transfer_ || capacity <= 0 || Clock::now() >= deadline_) return -1;
    try {
      Transfer& t = *transfer_;
      std::unique_lock<std::mutex> lock(t.mutex);
      if (!t.answered) return -1;
      if (t.piece.empty() && !t.ended && !t.failed) {
        t.wanted = std::min(static_cast<DWORD>(capacity), kMaxPiece);
        t.changed.notify_all();
        t.changed.wait_until(lock, deadline_, [&t] { return !t.piece.empty() || t.ended || t.failed; });
      }
      if (!t.piece.empty()) {
        const std::size_t n = std::min(t.piece.size(), static_cast<std::size_t>(capacity));
        std::memcpy(buffer, t.piece.data(), n);
        t.piece.erase(0, n);
        return static_cast<int>(n);
      }
      return t.ended ? 0 : -1;
    } catch (...) {
      return -1;
    }
  }

  // Leaves the worker to close the handles and end; a call it is inside is
  // cancelled by closing them here.
  void close() noexcept override {
    if (!transfer_) return;
    try {
      std::lock_guard<std::mutex> lock(transfer_->mutex);
      transfer_->abandoned = true;
      if (transfer_->inCall) {
        if (transfer_->request != nullptr) InternetCloseHandle(transfer_->request);
        if (transfer_->session != nullptr) InternetCloseHandle(transfer_->session);
        transfer_->request = nullptr;
        transfer_->session = nullptr;
      }
    } catch (...) {
    }
    transfer_->changed.notify_all();
    transfer_.reset();
  }

 private:
  bool startWorker() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&workerMain), &module))
      return false;
    auto* start = new (std::nothrow) WorkerStart{transfer_, module};
    HANDLE thread = start != nullptr ? CreateThread(nullptr, 0, &workerMain, start, 0, nullptr) : nullptr;
    if (thread == nullptr) {
      delete start;
      FreeLibrary(module);
      return false;
    }
    CloseHandle(thread);
    return true;
  }

  std::chrono::milliseconds budget_;
  Clock::time_point deadline_{};
  std::shared_ptr<Transfer> transfer_;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(std::chrono::milliseconds deadline) noexcept {
  return std::unique_ptr<HttpClient>(new (std::nothrow) WinInetHttpClient(deadline));
}

}  // namespace qvr
