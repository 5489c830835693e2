#include "net/box_download.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "net/box_download_deadline.h"
#include "net/box_reply_reader.h"
#include "net/box_request.h"
#include "net/box_server_address.h"

namespace qvr {
namespace {

constexpr int kReadSize = static_cast<int>(BoxReplyReader::kMaxLineLength);

}  // namespace

int downloadBoxLevels(const char* symbolText, int32_t interval, BoxSlots slots) noexcept {
  std::string address;
  try {
    address = boxServerAddress();
  } catch (const std::bad_alloc&) {
    return kBoxNoSession;
  }
  if (!isValidServerAddress(address)) return kBoxUrlNotOpened;
  const std::unique_ptr<HttpClient> client = makeHttpClient(boxDownloadDeadline());
  if (!client) return kBoxNoSession;
  return downloadBoxLevels(*client, address, symbolText, interval, slots);
}

int downloadBoxLevels(HttpClient& client, std::string_view serverAddress, const char* symbolText, int32_t interval,
                      BoxSlots slots) noexcept {
  if (!isValidServerAddress(serverAddress)) return kBoxUrlNotOpened;
  // Everything the download needs is allocated before the session opens, so
  // that running out of memory can only mean that no session was set up.
  std::string url;
  std::unique_ptr<char[]> buffer;
  std::optional<BoxReplyReader> reader;
  try {
    url = boxRequestUrl(serverAddress, boxRequestPath(slots.count()), symbolText ? symbolText : "", interval);
    buffer = std::make_unique<char[]>(kReadSize);
    reader.emplace(slots);
  } catch (const std::bad_alloc&) {
    return kBoxNoSession;
  }

  if (!client.openSession()) return kBoxNoSession;
  if (!client.openUrl(url)) {
    client.close();
    return kBoxUrlNotOpened;
  }
  // A reply is a few lines: a body that runs past kMaxBoxReplyBytes is cut
  // there, as a failed read is, and the line it cuts is dropped.
  std::size_t left = kMaxBoxReplyBytes;
  int n = 0;
  while (left > 0) {
    const int capacity = static_cast<int>(std::min<std::size_t>(left, kReadSize));
    n = std::min(client.readPiece(buffer.get(), capacity), capacity);
    if (n <= 0 || !reader->feed(std::string_view(buffer.get(), static_cast<std::size_t>(n)))) break;
    left -= static_cast<std::size_t>(n);
  }
  // After a failed read the last line may be cut short: it is dropped, not parsed.
  if (n == 0) reader->finish();
  client.close();
  return kBoxDownloadDone;
}

}  // namespace qvr
