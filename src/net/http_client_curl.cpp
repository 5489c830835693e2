// The HTTP client on platforms other than Windows: libcurl's multi interface,
// driven from the calling thread, so that the body can be handed out piece by
// piece as it arrives and every wait ends at the request's deadline.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "net/http_client.h"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;

bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(std::chrono::milliseconds budget) : budget_(budget) {}
  ~CurlHttpClient() override { close(); }

  bool openSession() noexcept override {
    deadline_ = Clock::now() + budget_;
    if (!curlReady()) return false;
    pending_.reset(new (std::nothrow) char[kPendingCapacity]);
    multi_ = curl_multi_init();
    return pending_ && multi_;
  }

  bool openUrl(const std::string& url) noexcept override {
    easy_ = curl_easy_init();
    if (easy_ == nullptr || !configure(url) || curl_multi_add_handle(multi_, easy_) != CURLM_OK) return false;
    added_ = true;
    drive([this] { return answered_; });
    return answered_ || (done_ && result_ == CURLE_OK);
  }

  int readPiece(char* buffer, int capacity) noexcept override {
    if (!added_ || Clock::now() >= deadline_) return -1;
    if (pendingSize_ == 0 && paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);  // hands the held bytes to onBody again
    }
    if (pendingSize_ == 0) drive([this] { return pendingSize_ > 0; });
    if (pendingSize_ > 0) {
      const std::size_t n = std::min(pendingSize_, static_cast<std::size_t>(std::max(capacity, 0)));
      std::memcpy(buffer, pending_.get(), n);
      std::memmove(pending_.get(), pending_.get() + n, pendingSize_ - n);
      pendingSize_ -= n;
      return static_cast<int>(n);
    }
    return done_ && result_ == CURLE_OK ? 0 : -1;
  }

  void close() noexcept override {
    if (easy_ != nullptr) {
      if (added_) curl_multi_remove_handle(multi_, easy_);
      curl_easy_cleanup(easy_);
      easy_ = nullptr;
      added_ = false;
    }
    if (headers_ != nullptr) curl_slist_free_all(headers_);
    headers_ = nullptr;
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
    multi_ = nullptr;
  }

 private:
  // libcurl hands out at most CURL_MAX_WRITE_SIZE bytes a call; a call that
  // does not fit beside the bytes not yet read pauses the transfer instead.
  static constexpr std::size_t kPendingCapacity = 4 * CURL_MAX_WRITE_SIZE;

  bool configure(const std::string& url) {
    for (const char* header : {"Cache-Control: no-cache", "Pragma: no-cache"}) {
      curl_slist* list = curl_slist_append(headers_, header);
      if (list == nullptr) return false;
      headers_ = list;
    }
    // No cookie engine, no netrc and no credentials are configured, so no
    // cookie is sent or kept and no authentication is attempted.
    return curl_easy_setopt(easy_, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_USERAGENT, "QVRI") == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects)) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http") == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHttpClient::onHeader) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHttpClient::onBody) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK;
  }

  // Runs the transfer until ready() holds, the transfer ends or the deadline
  // passes. libcurl resolves names on a thread of its own, so no step here
  // blocks beyond the deadline.
  template <typename Ready>
  void drive(Ready ready) {
    while (!ready() && !done_) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) return fail(CURLE_RECV_ERROR);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        done_ = true;
        result_ = msg->data.result;
      }
      if (ready() || done_) return;
      if (running == 0) return fail(CURLE_RECV_ERROR);  // ended without saying how
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now());
      if (left.count() <= 0) return fail(CURLE_OPERATION_TIMEDOUT);
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(std::min<long long>(left.count(), 1000)), nullptr);
    }
  }

  void fail(CURLcode code) {
    done_ = true;
    result_ = code;
  }

  // The answer is there once the headers of a response end that is neither
  // informational (1xx) nor a redirect that libcurl is about to follow.
  static std::size_t onHeader(char* data, std::size_t, std::size_t n, void* self) {
    auto* client = static_cast<CurlHttpClient*>(self);
    const std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
      const std::size_t space = line.find(' ');
      client->status_ = 0;
      for (std::size_t i = space + 1; space != std::string_view::npos && i < line.size() && i < space + 4; ++i)
        if (line[i] >= '0' && line[i] <= '9') client->status_ = client->status_ * 10 + (line[i] - '0');
      client->location_ = false;
    } else if (line.size() > 9 && curl_strnequal(data, "location:", 9)) {
      client->location_ = true;
    } else if (line == "\r\n" || line == "\n") {
      const bool redirect = client->status_ >= 300 && client->status_ < 400 && client->location_;
      if (client->status_ >= 200 && !redirect) client->answered_ = true;
    }
    return n;
  }

  static std::size_t onBody(char* data, std::size_t, std::size_t n, void* self) {
    auto* client = static_cast<CurlHttpClient*>(self);
    if (n > kPendingCapacity - client->pendingSize_) {
      client->paused_ = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    std::memcpy(client->pending_.get() + client->pendingSize_, data, n);
    client->pendingSize_ += n;
    client->answered_ = true;
    return n;
  }

  std::chrono::milliseconds budget_;
  Clock::time_point deadline_{};
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  bool added_ = false;
  std::unique_ptr<char[]> pending_;
  std::size_t pendingSize_ = 0;
  bool paused_ = false;
  bool answered_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  int status_ = 0;
  bool location_ = false;
};

}  // namespace

std::unique_ptr<HttpClient> makeHttpClient(std::chrono::milliseconds deadline) noexcept {
  return std::unique_ptr<HttpClient>(new (std::nothrow) CurlHttpClient(deadline));
}

}  // namespace qvr
